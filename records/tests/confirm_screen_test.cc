// The " Confirmation " dialog in a terminal, through the tests' own probe.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/terminal.h"

namespace {

using testsupport::Options;
using testsupport::Terminal;

// The scenario becomes the probe's first argument, and the terminal type selects colour or
// monochrome drawing.
Terminal StartProbe(const std::string& scenario, const std::string& term = "xterm-256color") {
  Terminal t(Options().Term(term));
  t.Start({RECORDS_PROBE, scenario});
  return t;
}

// Compares only as many cells as the text has, starting at column 1 of row 1, where the probe
// reports. Its answers are numbered, so a line left from the previous answer cannot pass for the
// next one.
bool Answered(Terminal& t, const std::string& text) {
  return t.WaitFor([&] { return t.Text(1, 1, static_cast<int>(text.size())) == text; });
}

TEST(ConfirmScreen, TextsButtonsAndFrame) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Terminal t = StartProbe("confirm", mono ? "xterm-mono" : "xterm-256color");
    ASSERT_TRUE(t.Appears("finished editing."));
    ASSERT_TRUE(t.WaitForQuiet());
    EXPECT_EQ(t.Text(33, 7, 14), " Confirmation ");
    EXPECT_EQ(t.Text(26, 10, 28), "Please confirm that you have");
    EXPECT_EQ(t.Text(26, 11, 28), "finished editing.           ");
    EXPECT_EQ(t.At(20, 7).text, "╒");
    EXPECT_EQ(t.At(60, 16).text, "╛");
    EXPECT_EQ(t.Text(24, 13, 8), "   Ok   ");
    EXPECT_EQ(t.Text(36, 13, 8), " Cancel ");
    EXPECT_EQ(t.Text(48, 13, 8), "  Help  ");
    EXPECT_EQ(t.AttrAt(24, 13), mono ? 0x70 : 0x1F) << t.DumpAttrs();  // Ok has the focus
    if (!mono) {
      // Column 62 is just outside the frame, whose right edge is column 60.
      EXPECT_EQ(t.AttrAt(62, 12), 0x08) << "shadow";
    }
  }
}

// All cases run against one probe, which asks again after each answer. The expected numbers
// therefore follow the order of the table, and a case added in the middle renumbers those after
// it.
TEST(ConfirmScreen, OkIsTrueCancelAndEscAreFalse) {
  Terminal t = StartProbe("confirm");
  ASSERT_TRUE(t.Appears("finished editing."));
  const struct {
    const char* name;
    std::function<void()> send;
    const char* answer;
    // clang-format off
  } cases[] = {
      {"Enter on Ok", [&] { t.Key(VTERM_KEY_ENTER); }, "answer 1: ok"},
      {"Esc", [&] { t.Key(VTERM_KEY_ESCAPE); }, "answer 2: cancel"},
      {"click Cancel", [&] { t.Click(40, 13); }, "answer 3: cancel"},
      {"Tab, Enter", [&] { t.Key(VTERM_KEY_TAB); t.Key(VTERM_KEY_ENTER); }, "answer 4: cancel"},
      {"click Ok", [&] { t.Click(26, 13); }, "answer 5: ok"},
  };
  // clang-format on
  for (const auto& c : cases) {
    ASSERT_TRUE(t.Appears("finished editing.")) << c.name;
    ASSERT_TRUE(t.WaitForQuiet());
    c.send();
    EXPECT_TRUE(Answered(t, c.answer)) << c.name << "\n" << t.Dump();
  }
}

TEST(ConfirmScreen, HelpShowsTheButtonsTopicAndTheDialogStays) {
  Terminal t = StartProbe("confirm");
  ASSERT_TRUE(t.Appears("finished editing."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Click(50, 13);
  ASSERT_TRUE(t.Appears("A dialog asks you to confirm"));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("<F1>Index") && t.Contains("finished editing."); })) << t.Dump();
  EXPECT_NE(t.Text(1, 1, 6), "answer") << "help ended the dialog";
  t.Click(26, 13);
  EXPECT_TRUE(Answered(t, "answer 1: ok")) << t.Dump();
}

}  // namespace
