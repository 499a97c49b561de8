// Dialog boxes in the terminal: centred texts, push buttons moved between
// and chosen, Help buttons that leave the dialog open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/tests/demo_terminal.h"

namespace {

using testsupport::Terminal;

// The demo's dialog: inner area columns 21-59, rows 8-15; buttons on row 13
// at columns 24 (Ok, default), 36 (Cancel) and 48 (Help).
class DialogScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    t = uitest::StartDemo("dialog");
    ASSERT_TRUE(t.Appears("Please confirm"));
    ASSERT_TRUE(t.WaitForQuiet());
  }
  Terminal t;
};

TEST_F(DialogScreen, TextsAndButtons) {
  EXPECT_EQ(t.Text(26, 10, 28), "Please confirm that you have");
  EXPECT_EQ(t.Text(26, 11, 17), "finished editing.");
  EXPECT_EQ(t.Text(33, 7, 14), " Confirmation ");
  EXPECT_EQ(t.At(20, 7).text, "╒");
  EXPECT_EQ(t.Text(24, 13, 8), "   Ok   ");
  EXPECT_EQ(t.Text(36, 13, 8), " Cancel ");
  EXPECT_EQ(t.Text(48, 13, 8), "  Help  ");
  EXPECT_EQ(t.AttrAt(24, 13), 0x1F);  // the default button has the focus
  EXPECT_EQ(t.AttrAt(36, 13), 0x70);
  EXPECT_EQ(t.AttrAt(61, 9), 0x08);  // shadow
}

TEST_F(DialogScreen, ButtonsChosenByKeyOrClick) {
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
    const char* report;
    // clang-format off
  } cases[] = {
      {"Enter on Ok", [](Terminal& t) { t.Key(VTERM_KEY_ENTER); }, "result 1: 3"},
      {"Tab, Enter", [](Terminal& t) { t.Key(VTERM_KEY_TAB); t.Key(VTERM_KEY_ENTER); }, "result 2: 4"},
      {"Esc", [](Terminal& t) { t.Key(VTERM_KEY_ESCAPE); }, "result 3: 4"},
      {"Left from Cancel, Enter", [](Terminal& t) { t.Key(VTERM_KEY_LEFT); t.Key(VTERM_KEY_ENTER); }, "result 4: 3"},
      {"click Cancel", [](Terminal& t) { t.Click(40, 13); }, "result 5: 4"},
      {"click Ok", [](Terminal& t) { t.Click(25, 13); }, "result 6: 3"},
      {"click beside the buttons", [](Terminal& t) { t.Click(22, 9); }, "result 7: 6"},
  };
  // clang-format on
  for (const auto& c : cases) {
    c.send(t);
    EXPECT_TRUE(uitest::Reports(t, c.report)) << c.name;
  }
}

TEST_F(DialogScreen, HelpButtonAsksForHelpAndTheDialogStays) {
  t.Key(VTERM_KEY_TAB);
  t.Key(VTERM_KEY_TAB);
  ASSERT_TRUE(t.WaitFor([&] { return t.AttrAt(48, 13) == 0x1F; }));
  t.Key(VTERM_KEY_ENTER);
  EXPECT_TRUE(uitest::Reports(t, "help kind=7 index=33"));
  t.Key(VTERM_KEY_TAB);  // wraps to Ok
  t.Key(VTERM_KEY_ENTER);
  EXPECT_TRUE(uitest::Reports(t, "result 1: 3"));
  t.Key(testsupport::FKey(1));
  EXPECT_TRUE(uitest::Reports(t, "help kind=7 index=33"));
}

}  // namespace
