// The vertical menu in the terminal: items, highlight, selection letters,
// the help line kept by the item-change procedure, commands handed back.
#include <gtest/gtest.h>

#include <string>

#include "ui/tests/demo_terminal.h"

namespace {

using uitest::Reports;

// The demo's menu: inner area columns 27-53, rows 9-12; reports on row 1.
class MenuScreen : public ::testing::Test {
 protected:
  // The text alone is not enough to wait for: colours, shadow and help line may still be on their
  // way when the last item appears, so the output must also fall quiet. A failed ASSERT here
  // leaves only this helper, and the test body goes on.
  void Start(const std::string& term = "xterm-256color") {
    t = uitest::StartDemo("menu", term);
    ASSERT_TRUE(t.Appears("Quit program"));
    ASSERT_TRUE(t.WaitForQuiet());
  }
  ::testing::AssertionResult ReportsOnTop(const std::string& text) { return Reports(t, text, 1); }
  // All 80 columns, trailing blanks included, so expected texts go through Padded.
  std::string HelpLine() { return t.Row(25); }
  testsupport::Terminal t;
};

// An empty text becomes 80 blanks, which is how a blanked help line is compared.
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The frame lies one cell outside the inner area, hence the corners at 26,8 and 54,13. The top
// header is centred: 13 characters in 27 columns leave 14, half of that is 7, and 27 + 7 gives
// column 34. The bottom one ends at column 53.
TEST_F(MenuScreen, ItemsFrameAndHeaders) {
  Start();
  EXPECT_EQ(t.Text(28, 9, 16), "Add a new record");
  EXPECT_EQ(t.Text(28, 12, 12), "Quit program");
  EXPECT_EQ(t.At(26, 8).text, "╔");
  EXPECT_EQ(t.At(54, 13).text, "╝");
  EXPECT_EQ(t.Text(34, 8, 13), " Sondrix 3.0 ");
  EXPECT_EQ(t.Text(43, 13, 11), " <F1> Help ");
}

TEST_F(MenuScreen, HighlightAndSelectionLetters) {
  Start();
  EXPECT_EQ(t.AttrAt(27, 9), 0x1F);
  EXPECT_EQ(t.AttrAt(53, 9), 0x1F);
  EXPECT_EQ(t.AttrAt(29, 9), 0x1F);
  EXPECT_EQ(t.AttrAt(28, 9), 0x1E);   // letter A, highlighted
  EXPECT_EQ(t.AttrAt(28, 10), 0x3E);  // letter D
  EXPECT_EQ(t.AttrAt(29, 10), 0x30);
  t.Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(t.WaitFor([&] { return t.AttrAt(29, 10) == 0x1F; })) << t.DumpAttrs();
  EXPECT_EQ(t.AttrAt(29, 9), 0x30);
  EXPECT_EQ(t.AttrAt(28, 9), 0x3E);
}

// Without colour the highlight is reverse video, 70, against the normal 07.
TEST_F(MenuScreen, MonochromeHighlight) {
  Start("xterm-mono");
  EXPECT_EQ(t.AttrAt(29, 9), 0x70);
  EXPECT_EQ(t.AttrAt(29, 10), 0x07);
}

TEST_F(MenuScreen, TheHelpLineFollowsTheHighlight) {
  Start();
  EXPECT_EQ(HelpLine(), Padded("Add a new record to the database."));
  EXPECT_EQ(t.AttrAt(80, 25), 0x1E);
  // Each step starts from the item where the one before it stopped, so the order of the rows
  // matters.
  const struct {
    VTermKey key;
    const char* help;
  } steps[] = {
      {VTERM_KEY_DOWN, "Delete a record from the database."},
      {VTERM_KEY_DOWN, ""},  // an item without help text blanks the line
      {VTERM_KEY_DOWN, "Exit program and return to DOS prompt."},
      {VTERM_KEY_DOWN, "Add a new record to the database."},  // wraps to the first
      {VTERM_KEY_UP, "Exit program and return to DOS prompt."},
      {VTERM_KEY_HOME, "Add a new record to the database."},
      {VTERM_KEY_END, "Exit program and return to DOS prompt."},
  };
  for (const auto& s : steps) {
    t.Key(s.key);
    EXPECT_TRUE(t.WaitFor([&] { return HelpLine() == Padded(s.help); })) << s.help << "\n" << t.Dump();
  }
}

// One menu serves all steps, and the highlight carries over: d moves it to item 1, which is why
// Esc, F1 and the click on the frame all report 1 until the last click picks item 0.
TEST_F(MenuScreen, CommandsHandedBack) {
  Start();
  t.Key(VTERM_KEY_ENTER);
  EXPECT_TRUE(ReportsOnTop("command 3 key 0"));
  t.Type("d");  // a selection letter selects its item
  EXPECT_TRUE(ReportsOnTop("command 3 key 1"));
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(ReportsOnTop("command 4 key 1"));
  t.Key(testsupport::FKey(1));
  EXPECT_TRUE(ReportsOnTop("help kind=4 index=1"));
  t.Click(45, 13);  // "<F1>" on the frame
  EXPECT_TRUE(ReportsOnTop("command 6 key 1 spot 8"));
  t.Click(40, 9);  // an item
  EXPECT_TRUE(ReportsOnTop("command 3 key 0"));
}

TEST_F(MenuScreen, AnUnknownLetterSoundsTheBell) {
  Start();
  const int bells = t.Bells();
  t.Type("x");
  EXPECT_TRUE(t.WaitFor([&] { return t.Bells() == bells + 1; }));
}

TEST_F(MenuScreen, TheMenuComesBackAfterTheScreenWasCleared) {
  Start();
  t.Type("p");  // the demo clears the whole screen after this item
  ASSERT_TRUE(t.WaitForQuiet());
  EXPECT_EQ(t.Text(28, 9, 16), "Add a new record") << t.Dump();
  EXPECT_EQ(t.At(26, 8).text, "╔");
  // The chosen item, third in the list, keeps the highlight; it has no help text, so the help line
  // is blank.
  EXPECT_EQ(t.AttrAt(29, 11), 0x1F);
  EXPECT_EQ(t.AttrAt(56, 10), 0x08);  // the shadow, taken anew
  EXPECT_EQ(HelpLine(), Padded(""));
}

TEST_F(MenuScreen, SoftPointerFollowsTheMouse) {
  Start();
  t.MouseMove(5, 5);
  ASSERT_TRUE(t.WaitFor([&] { return t.At(5, 5).text == "♦"; })) << t.Dump();
  EXPECT_EQ(t.AttrAt(5, 5), 0x4F);
  t.MouseMove(40, 10);
  ASSERT_TRUE(t.WaitFor([&] { return t.At(40, 10).text == "♦"; }));
  // Read only once the pointer shows in its new cell, as the old cell must by then have its own
  // character and colour back.
  EXPECT_TRUE(t.At(5, 5).Blank());
  EXPECT_EQ(t.AttrAt(5, 5), 0x17);
}

TEST_F(MenuScreen, ChoosingQuitEndsTheProgram) {
  Start();
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
