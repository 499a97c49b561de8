// Pick lists in the terminal: the port list of five names.
#include <gtest/gtest.h>

#include <functional>

#include "ui/tests/demo_terminal.h"

namespace {

using testsupport::Terminal;

// The demo's list: inner area columns 55-60, rows 5-10, starting on LPT3.
class PickListScreen : public ::testing::Test {
 protected:
  // COM2 is the last item, and the wait for quiet lets the highlight and colours follow.
  void SetUp() override {
    t = uitest::StartDemo("picklist");
    ASSERT_TRUE(t.Appears("COM2"));
    ASSERT_TRUE(t.WaitForQuiet());
  }
  Terminal t;
};

// Four letters and two blanks fill the six columns, and the highlight on the third row covers the
// blanks as well.
TEST_F(PickListScreen, ItemsShowWithABlankEachSide) {
  const char* rows[] = {" LPT1 ", " LPT2 ", " LPT3 ", " COM1 ", " COM2 "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Text(55, 5 + i, 6), rows[i]);
  EXPECT_EQ(t.AttrAt(55, 7), 0x1F);
  EXPECT_EQ(t.AttrAt(60, 7), 0x1F);
  EXPECT_EQ(t.AttrAt(55, 6), 0x30);
}

// The cases build on each other: results are numbered through, and each starts on the item the
// last one left. Down goes from LPT3 to COM1, and the click outside still names LPT2 from the
// click before. Typing matches the start of a name in either case, and further letters narrow it,
// so COM2 passes over COM1. After the number come the command and the item; Esc gives 4 but still
// names the highlighted item.
TEST_F(PickListScreen, ChoosingByKeysTypingAndClicks) {
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
    const char* report;
    // clang-format off
  } cases[] = {
      {"Enter", [](Terminal& t) { t.Key(VTERM_KEY_ENTER); }, "result 1: 3 LPT3"},
      {"Down, Enter", [](Terminal& t) { t.Key(VTERM_KEY_DOWN); t.Key(VTERM_KEY_ENTER); }, "result 2: 3 COM1"},
      {"typed c", [](Terminal& t) { t.Key(VTERM_KEY_HOME); t.Type("c"); t.Key(VTERM_KEY_ENTER); }, "result 3: 3 COM1"},
      {"typed COM2", [](Terminal& t) { t.Type("COM2"); t.Key(VTERM_KEY_ENTER); }, "result 4: 3 COM2"},
      {"typed L", [](Terminal& t) { t.Type("L"); t.Key(VTERM_KEY_ENTER); }, "result 5: 3 LPT1"},
      {"End, Esc", [](Terminal& t) { t.Key(VTERM_KEY_END); t.Key(VTERM_KEY_ESCAPE); }, "result 6: 4 COM2"},
      {"click LPT2", [](Terminal& t) { t.Click(57, 6); }, "result 7: 3 LPT2"},
      {"click outside", [](Terminal& t) { t.Click(20, 20); }, "result 8: 6 LPT2"},
      {"F1", [](Terminal& t) { t.Key(testsupport::FKey(1)); }, "help kind=5 index=11"},
  };
  // clang-format on
  for (const auto& c : cases) {
    c.send(t);
    EXPECT_TRUE(uitest::Reports(t, c.report)) << c.name;
  }
}

// The bell count is taken first, so only a new bell passes.
TEST_F(PickListScreen, ACharacterNoItemStartsWithSoundsTheBell) {
  const int bells = t.Bells();
  t.Type("x");
  EXPECT_TRUE(t.WaitFor([&] { return t.Bells() == bells + 1; }));
}

}  // namespace
