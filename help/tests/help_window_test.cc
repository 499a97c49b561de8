// The help window as a user meets it: the demo program opens it over a
// patterned screen in a real terminal emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/tests/demo/pattern.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::FKey;

// The window's frame: inner area columns 10-69, rows 3-20.
constexpr int kLeft = 9, kRight = 70, kTop = 2, kBottom = 21;
constexpr int kBarCol = kRight;
constexpr int kFirstTextRow = 4, kTextCol = 11;
constexpr int kPagingCol = 50;  // " PgUp/PgDn for more " ends next to the corner

// The demo program running in a terminal, with the helpers the tests read
// the help window through.
class Demo {
 public:
  // Starts the demo and waits until the screen shows `shows`.
  Demo(const std::vector<std::string>& args, std::string_view shows) {
    std::vector<std::string> argv = {HELP_DEMO};
    argv.insert(argv.end(), args.begin(), args.end());
    term.Start(argv);
    EXPECT_TRUE(term.Appears(shows));
    EXPECT_TRUE(term.WaitForQuiet()) << term.Dump();
  }
  // Ends the demo with a key once help has closed.
  ~Demo() {
    term.Char('x');
    EXPECT_EQ(term.WaitExit(), 0);
  }

  void Press(VTermKey key) {
    term.Key(key);
    EXPECT_TRUE(term.WaitForQuiet()) << term.Dump();
  }
  void Click(int col, int row) {
    term.Click(col, row);
    EXPECT_TRUE(term.WaitForQuiet()) << term.Dump();
  }
  // The centred title on the top edge, as it stands there.
  std::string TitleShown(std::string_view name) {
    const int len = static_cast<int>(name.size()) + 2;
    return term.Text(10 + (60 - len) / 2, kTop, len);
  }
  std::string PagingShown() { return term.Text(kPagingCol, kBottom, 20); }
  std::string TextShown(std::size_t width) { return term.Text(kTextCol, kFirstTextRow, static_cast<int>(width)); }
  bool Closed() { return term.WaitForText("Help closed"); }
  int SliderRow() {
    for (int row = kTop + 1; row < kBottom; ++row) {
      if (term.At(kBarCol, row).ch == U'\u2593') return row;
    }
    return 0;
  }

  testsupport::Terminal term;
};

std::string Title(std::string_view name) { return " " + std::string(name) + " "; }

// The topic asked for, by request kind: a menu's items are keyed from 0.
TEST(HelpWindow, OpensOnTheTopicAskedFor) {
  struct Case {
    const char* kind;
    const char* index;
    std::string_view name;
    std::string_view first_line;
  };
  const Case cases[] = {
      {"6", "22", "Bias", "Bias"},
      {"4", "5", "Print label", "\"Print label\" prints the folded card for the current"},
      {"4", "0", "Add a new record", "\"Add a new record\" opens the tape entry form with a blank"},
      {"100", "30", "Help and the function keys", "Help and the function keys"},
      {"99", "31", "Browse screen", "The browse list shows every tape, one line each, in"},
      {"6", "14", "Form Feed", "Form Feed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + c.kind + " index " + c.index);
    Demo d({"show", c.kind, c.index}, Title(c.name));
    EXPECT_EQ(d.TitleShown(c.name), Title(c.name));
    EXPECT_EQ(d.TextShown(c.first_line.size()), c.first_line);
    d.Press(VTERM_KEY_ESCAPE);
    EXPECT_TRUE(d.Closed()) << d.term.Dump();
  }
}

TEST(HelpWindow, FrameCarriesTheTopicViewsDecorations) {
  Demo d({"show", "6", "22"}, " Bias ");
  auto& t = d.term;
  EXPECT_EQ(t.Text(kLeft, kTop, 1), "╒");
  EXPECT_EQ(t.Text(kRight, kTop, 1), "╕");
  EXPECT_EQ(t.Text(kLeft, kBottom, 1), "╘");
  EXPECT_EQ(t.Text(kRight, kBottom, 1), "╛");
  EXPECT_EQ(t.Text(kLeft, 10, 1), "│");
  EXPECT_EQ(t.Text(kLeft, kBottom, 24), "╘ <F1>Index  <Esc>Quit ═");
  EXPECT_EQ(t.Text(kBarCol, kTop + 1, 1), "↑");
  EXPECT_EQ(t.Text(kBarCol, kBottom - 1, 1), "↓");
  EXPECT_EQ(t.Text(kBarCol, kTop + 3, 1), "░");
  // See-through shadow: the letters beneath stay, dimmed.
  EXPECT_EQ(t.Text(71, 10, 2), "JJ");
  EXPECT_EQ(t.AttrAt(72, 10), 0x08);
  EXPECT_EQ(t.Text(30, 22, 1), "V");
  EXPECT_EQ(t.AttrAt(30, 22), 0x08);
  EXPECT_EQ(t.AttrAt(10, 22), help_demo::PatternAttr(22));
  // Text in the window's text colour, headers in theirs.
  EXPECT_EQ(t.AttrAt(kTextCol, kFirstTextRow), 0x30);
  EXPECT_EQ(t.AttrAt(12, kBottom), 0x3F);
  d.Press(VTERM_KEY_ESCAPE);
}

// A topic of three pages: the paging header blanks the way that is closed,
// and the slider follows the page.
TEST(HelpWindow, PagesAndThePagingHeader) {
  Demo d({"long", "6", "1"}, "Page one of three");
  struct Step {
    VTermKey key;
    std::string_view page;
    std::string_view paging;
    int slider_row;
  };
  const Step steps[] = {
      {VTERM_KEY_PAGEDOWN, "Page two of three", " PgUp/PgDn for more ", 11},
      {VTERM_KEY_PAGEDOWN, "Page three of three", " PgUp      for more ", 19},
      {VTERM_KEY_PAGEDOWN, "Page three of three", " PgUp      for more ", 19},
      {VTERM_KEY_PAGEUP, "Page two of three", " PgUp/PgDn for more ", 11},
      {VTERM_KEY_HOME, "Page one of three", "      PgDn for more ", 4},
      {VTERM_KEY_END, "Page three of three", " PgUp      for more ", 19},
      {VTERM_KEY_UP, "Page two of three", " PgUp/PgDn for more ", 11},
  };
  EXPECT_EQ(d.PagingShown(), "      PgDn for more ");
  EXPECT_EQ(d.SliderRow(), 4);
  for (const Step& s : steps) {
    d.Press(s.key);
    EXPECT_EQ(d.TextShown(19), std::string(s.page).append(19 - s.page.size(), ' ')) << d.term.Dump();
    EXPECT_EQ(d.PagingShown(), s.paging);
    EXPECT_EQ(d.SliderRow(), s.slider_row);
  }
  d.Press(VTERM_KEY_ESCAPE);
}

TEST(HelpWindow, OnePageHasNoWayToPage) {
  Demo d({"long", "6", "2"}, "The only page");
  EXPECT_EQ(d.PagingShown(), "           for more ");
  d.Press(VTERM_KEY_PAGEDOWN);
  EXPECT_EQ(d.TextShown(13), "The only page");
  d.Press(VTERM_KEY_ESCAPE);
}

TEST(HelpWindow, LongNameIsCutToFortyCharacters) {
  Demo d({"long", "6", "1"}, "Page one of three");
  const std::string title = " A topic name far too long for the titl ";
  ASSERT_EQ(title.size(), 40u);
  EXPECT_EQ(d.term.Text(20, kTop, 40), title);
  EXPECT_EQ(d.term.Text(19, kTop, 1), "═");
  EXPECT_EQ(d.term.Text(60, kTop, 1), "═");
  d.Press(VTERM_KEY_ESCAPE);
}

TEST(HelpWindow, IndexShowsEveryTopicWithTheCurrentOneHighlighted) {
  Demo d({"show", "6", "22"}, " Bias ");
  auto& t = d.term;
  d.Press(FKey(1));
  EXPECT_EQ(d.TitleShown("Help Index"), " Help Index ");
  // The topic view's footer and paging header are gone from the frame.
  EXPECT_FALSE(t.Contains("<F1>Index"));
  EXPECT_FALSE(t.Contains("for more"));
  // Topic 22 stands on the last row, with the highlight.
  EXPECT_EQ(t.Text(11, 20, 6), " Bias ");
  EXPECT_EQ(t.AttrAt(11, 20), 0x1F);
  EXPECT_EQ(t.AttrAt(11, 19), 0x30);
  EXPECT_EQ(t.Text(12, 3, 16), "Rebuild database");
  d.Press(VTERM_KEY_END);
  EXPECT_EQ(t.Text(12, 20, 14), "Dialog buttons");
  EXPECT_EQ(d.SliderRow(), 19);
  d.Press(VTERM_KEY_HOME);
  EXPECT_EQ(t.Text(12, 3, 16), "Add a new record");
  EXPECT_EQ(t.AttrAt(12, 3), 0x1F);
  EXPECT_EQ(d.SliderRow(), 4);
  d.Press(VTERM_KEY_ESCAPE);
}

// Topics chosen in the index, one after another; Esc in one of them goes
// back to the topic asked for (the menu item's own, not the one after it),
// and Esc there closes help.
TEST(HelpWindow, EscFromAChosenTopicReturnsToTheTopicAskedFor) {
  Demo d({"show", "4", "5"}, " Print label ");
  d.Press(FKey(1));
  d.Press(VTERM_KEY_DOWN);
  d.Press(VTERM_KEY_ENTER);
  EXPECT_EQ(d.TitleShown("Configure printer"), " Configure printer ") << d.term.Dump();
  d.Press(FKey(1));
  d.Press(VTERM_KEY_DOWN);
  d.Press(VTERM_KEY_ENTER);
  EXPECT_EQ(d.TitleShown("Filename of database"), " Filename of database ") << d.term.Dump();
  d.Press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(d.TitleShown("Print label"), " Print label ") << d.term.Dump();
  EXPECT_FALSE(d.term.Contains("Help closed"));
  d.Press(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(d.Closed()) << d.term.Dump();
}

TEST(HelpWindow, EscInTheIndexClosesAtOnce) {
  // clang-format off
  const std::vector<VTermKey> before_esc[] = {
      {FKey(1)},                                              // the index over the topic asked for
      {FKey(1), VTERM_KEY_DOWN, VTERM_KEY_ENTER, FKey(1)},   // over a chosen topic
  };
  // clang-format on
  for (const auto& keys : before_esc) {
    Demo d({"show", "6", "22"}, " Bias ");
    for (VTermKey k : keys) d.Press(k);
    ASSERT_TRUE(d.term.Contains(" Help Index ")) << d.term.Dump();
    d.Press(VTERM_KEY_ESCAPE);
    EXPECT_TRUE(d.Closed()) << d.term.Dump();
  }
}

TEST(HelpWindow, ClosingRestoresTheScreenUnderTheWindow) {
  Demo d({"show", "6", "22"}, " Bias ");
  d.Press(FKey(1));
  d.Press(VTERM_KEY_ENTER);
  d.Press(VTERM_KEY_ESCAPE);
  d.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(d.Closed());
  d.term.WaitForQuiet();
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(d.term.Row(row), std::string(80, help_demo::PatternChar(row))) << "row " << row;
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(d.term.AttrAt(col, row), help_demo::PatternAttr(row)) << "col " << col << " row " << row;
    }
  }
}

// The frame's "<Esc>" and "<F1>" work as the keys do, in the topic asked
// for and in a topic chosen from the index alike.
TEST(HelpWindow, ClicksOnTheFrame) {
  Demo d({"show", "6", "22"}, " Bias ");
  d.Click(12, kBottom);  // "<F1>"
  EXPECT_EQ(d.TitleShown("Help Index"), " Help Index ") << d.term.Dump();
  d.Click(15, 3);  // the index's first row: "Rebuild database"
  EXPECT_EQ(d.TitleShown("Rebuild database"), " Rebuild database ") << d.term.Dump();
  d.Click(kBarCol, kBottom - 1);  // the scroll bar's down arrow
  EXPECT_EQ(d.PagingShown(), " PgUp      for more ");
  d.Click(24, kBottom);  // "<Esc>"
  EXPECT_EQ(d.TitleShown("Bias"), " Bias ") << d.term.Dump();
  d.Click(22, kBottom);  // "<Esc>"
  EXPECT_TRUE(d.Closed()) << d.term.Dump();
}

TEST(HelpWindow, ATopicThatDoesNotExistSaysSo) {
  Demo d({"show", "6", "99"}, " Help ");
  EXPECT_EQ(d.TextShown(26), "There is no help topic 99.");
  EXPECT_GE(d.term.Bells(), 1);
  d.Press(FKey(1));
  EXPECT_TRUE(d.term.Contains(" Help Index "));
  d.Press(VTERM_KEY_ENTER);
  EXPECT_EQ(d.TitleShown("Add a new record"), " Add a new record ") << d.term.Dump();
  d.Press(VTERM_KEY_ESCAPE);
  d.Press(VTERM_KEY_ESCAPE);
}

// F6 through a command set's key procedure opens topic 30; inside the help
// window F6 opens nothing more, so one Esc gives the screen its keys back.
TEST(HelpWindow, HelpKeyShowsTopicThirty) {
  Demo d({"hook"}, "AAAA");
  d.Press(FKey(6));
  EXPECT_EQ(d.TitleShown("Help and the function keys"), " Help and the function keys ") << d.term.Dump();
  d.Press(FKey(6));
  d.Press(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(d.term.WaitForText("Keys read: 1")) << d.term.Dump();
  EXPECT_EQ(d.term.Row(kTop), std::string(80, help_demo::PatternChar(kTop)));
  d.Press(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(d.Closed());
}

}  // namespace
