// Entry screens in the terminal: the scrolling tape form with its own field
// order, choice fields and hint hook; yes/no, pick-list and picture fields;
// a title-screen form that any key ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/tests/demo_terminal.h"

namespace {

using testsupport::FKey;
using testsupport::Terminal;

// Field report: columns 1-9 of row 25; command report: columns 10-38.
::testing::AssertionResult InField(Terminal& t, int field) {
  return uitest::Reports(t, "field " + std::to_string(field), 25, 1, 9);
}
::testing::AssertionResult Handed(Terminal& t, const std::string& text) { return uitest::Reports(t, text, 25, 10, 29); }
// After an accept the demo shows the bound values on row 1.
::testing::AssertionResult Stored(Terminal& t, const std::string& values) {
  return uitest::Reports(t, values, 1, 1, 80);
}

void Press(Terminal& t, VTermKey key, int times) {
  for (int i = 0; i < times; ++i) t.Key(key);
}

// The tape form: inner area columns 2-79, rows 2-23 over a form of 59 rows.
class TapeForm : public ::testing::Test {
 protected:
  // The hook's field report is written separately from the form, so its arrival is awaited too,
  // and then silence, before a test sends keys. If one of these fails, the test body is not run.
  void SetUp() override {
    t = uitest::StartDemo("tapeform");
    ASSERT_TRUE(t.Appears("CASSETTE TAPE DATABASE"));
    ASSERT_TRUE(InField(t, 0));
    ASSERT_TRUE(t.WaitForQuiet());
  }
  Terminal t;
};

// Form positions count from 1 inside a window starting at column 2, row 2, so screen positions are
// one higher: the prompt at row 7, column 4 appears at column 5, row 8. The 18 columns of the date
// run from 21 to 38, and column 39 already has the form's own colour.
TEST_F(TapeForm, FixedTextsPromptsAndFieldsInPlace) {
  const std::string please = " Please enter the following information in the fields provided.";
  EXPECT_EQ(t.Text(2, 5, static_cast<int>(please.size())), please);
  EXPECT_EQ(t.Text(5, 8, 13), "Date Recorded");
  EXPECT_EQ(t.AttrAt(5, 8), 0x31);
  EXPECT_EQ(t.Text(21, 8, 18), "March  5, 1991    ");
  EXPECT_EQ(t.AttrAt(21, 8), 0x1F);
  EXPECT_EQ(t.AttrAt(38, 8), 0x1F);
  EXPECT_EQ(t.AttrAt(39, 8), 0x30);
  EXPECT_EQ(t.Text(21, 10, 7), "Yes    ");
  EXPECT_EQ(t.Text(33, 20, 16), "Tracks On Side A");
  EXPECT_EQ(t.Text(4, 22, 1), "1");
  EXPECT_EQ(t.Text(44, 22, 2), "19");
  EXPECT_EQ(t.Cursor(), std::make_pair(21, 8));
  EXPECT_EQ(t.Text(2, 24, 33), " <F1>Help  <F2>Accept  <Esc>Quit ");
}

// The numbers are those of adding, not of visiting. Tracks in one column lie two apart, so 17 tabs
// from field 6 end at 6 + 34 = 40, and the next one goes to 7.
TEST_F(TapeForm, TheFieldOrderRunsDownEachColumnAndWraps) {
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
    int field;
  } steps[] = {
      {"Tab from the date", [](Terminal& t) { t.Key(VTERM_KEY_TAB); }, 1},
      {"Enter", [](Terminal& t) { t.Key(VTERM_KEY_ENTER); }, 2},
      {"Down", [](Terminal& t) { t.Key(VTERM_KEY_DOWN); }, 3},
      {"to side A track 1", [](Terminal& t) { Press(t, VTERM_KEY_TAB, 3); }, 6},
      {"to side A track 18", [](Terminal& t) { Press(t, VTERM_KEY_TAB, 17); }, 40},
      {"track 18 to track 19", [](Terminal& t) { t.Key(VTERM_KEY_TAB); }, 7},
      {"to side A track 36", [](Terminal& t) { Press(t, VTERM_KEY_TAB, 17); }, 41},
      {"track 36 to side B track 1", [](Terminal& t) { t.Key(VTERM_KEY_TAB); }, 42},
      {"back again", [](Terminal& t) { t.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT); }, 41},
      {"last field", [](Terminal& t) { t.Key(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL); }, 77},
      {"wraps to the date", [](Terminal& t) { t.Key(VTERM_KEY_TAB); }, 0},
      {"and back to the last", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, 77},
  };
  // The steps share one form and each starts where the last one stopped, so they cannot be
  // reordered or left out singly.
  for (const auto& s : steps) {
    s.send(t);
    EXPECT_TRUE(InField(t, s.field)) << s.name;
  }
}

TEST_F(TapeForm, TheFormScrollsToKeepTheCursorsFieldInView) {
  Press(t, VTERM_KEY_TAB, 23);  // side A track 18, form row 38
  ASSERT_TRUE(InField(t, 40));
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  EXPECT_EQ(t.Text(4, 23, 2), "18");
  EXPECT_EQ(t.Cursor(), std::make_pair(7, 23));
  t.Key(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL);  // side B track 36, form row 59: the last row shows
  ASSERT_TRUE(InField(t, 77));
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  EXPECT_EQ(t.Text(44, 23, 2), "36");
  EXPECT_EQ(t.Text(33, 4, 16), "Tracks On Side B");
  t.Key(VTERM_KEY_TAB);
  ASSERT_TRUE(InField(t, 0));
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  EXPECT_EQ(t.Text(5, 8, 13), "Date Recorded");
}

TEST_F(TapeForm, PageKeysAndScrollBarArrowsScroll) {
  t.Key(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(InField(t, 10));  // the first field of the order in view
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  EXPECT_EQ(t.Text(4, 2, 1), "3");
  t.Key(VTERM_KEY_PAGEUP);
  ASSERT_TRUE(InField(t, 0));
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  t.Click(80, 22);  // down arrow: one row
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(2, 4, 20) == " Please enter the fo"; })) << t.Dump();
  t.Click(80, 3);  // up arrow
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(2, 5, 20) == " Please enter the fo"; })) << t.Dump();
}

// The starting value is "Yes", the middle of three, so four keys cross the end of the list in both
// directions: a blank steps on from "Dolby B" to "No", and minus goes back again.
TEST_F(TapeForm, ChoiceFieldsStepAndTheHintShows) {
  const std::string hint = "Press <+>, <->, or <Space>";
  t.Key(VTERM_KEY_TAB);
  ASSERT_TRUE(InField(t, 1));
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(40, 25, 26) == hint; }));
  EXPECT_EQ(t.AttrAt(40, 25), 0x0F);
  const struct {
    const char* typed;
    const char* shown;
  } steps[] = {{"+", "Dolby B"}, {" ", "No     "}, {"-", "Dolby B"}, {"-", "Yes    "}};
  for (const auto& s : steps) {
    t.Type(s.typed);
    EXPECT_TRUE(t.WaitFor([&] { return t.Text(21, 10, 7) == s.shown; })) << s.typed << t.Dump();
  }
  // Bells add up over the life of the terminal, so the count is taken before typing and one more
  // is expected. A refused key must ring and leave the value alone.
  const int bells = t.Bells();
  t.Type("x");
  ASSERT_TRUE(t.WaitFor([&] { return t.Bells() == bells + 1; }));
  EXPECT_EQ(t.Text(21, 10, 7), "Yes    ");
  // Field 2 is a choice field as well and keeps the hint; field 3 is plain text, and there the
  // hint must be blanked.
  Press(t, VTERM_KEY_TAB, 2);
  ASSERT_TRUE(InField(t, 3));
  EXPECT_TRUE(t.WaitFor([&] { return t.Text(40, 25, 27) == std::string(27, ' '); }));
}

TEST_F(TapeForm, TypedTextIsStoredOnAccept) {
  Press(t, VTERM_KEY_TAB, 3);
  ASSERT_TRUE(InField(t, 3));
  t.Type("Pink Floyd");
  t.Key(VTERM_KEY_TAB);
  t.Type("+");  // the side A title: a plain text field takes "+" as text
  Press(t, VTERM_KEY_TAB, 2);
  t.Key(VTERM_KEY_TAB);  // side A track 1
  t.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  // Goes to the last field, which scrolls the artist out of view, so the accept must store a field
  // that is no longer on the screen.
  t.Key(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL);
  t.Key(FKey(2));
  EXPECT_TRUE(Stored(t, "artist=Pink Floyd noise=Yes a19="));
}

TEST_F(TapeForm, EditingKeys) {
  Press(t, VTERM_KEY_TAB, 3);
  ASSERT_TRUE(InField(t, 3));
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
    const char* artist;
    // clang-format off
  } steps[] = {
      {"typing", [](Terminal& t) { t.Type("abcdef"); }, "abcdef"},
      {"F3 deletes to the end", [](Terminal& t) { t.Key(VTERM_KEY_HOME); Press(t, VTERM_KEY_RIGHT, 2); t.Key(FKey(3)); }, "ab"},
      {"insert in the middle", [](Terminal& t) { t.Key(VTERM_KEY_HOME); t.Type("X"); }, "Xab"},
      {"Del", [](Terminal& t) { t.Key(VTERM_KEY_DEL); }, "Xb"},
      {"Backspace", [](Terminal& t) { t.Key(VTERM_KEY_BACKSPACE); }, "b"},
      {"overtype after Ins", [](Terminal& t) { t.Key(VTERM_KEY_INS); t.Type("Q"); }, "Q"},
      {"F5 clears", [](Terminal& t) { t.Key(FKey(5)); }, ""},
      // • is a control byte's glyph: it is stored as the printable ∙.
      {"code page glyphs", [](Terminal& t) { t.Key(VTERM_KEY_INS); t.Type("Café •"); }, "Café ∙"},
  };
  // clang-format on
  for (const auto& s : steps) {
    s.send(t);
    t.Key(FKey(2));
    EXPECT_TRUE(Stored(t, std::string("artist=") + s.artist + " noise=Yes a19=")) << s.name;
    t.Type("k");  // back to the form
    ASSERT_TRUE(t.Appears("CASSETTE"));
  }
}

TEST_F(TapeForm, QuitKeysHelpAndHotSpots) {
  // Three cases hand back the same "command 4", so without the F6 report in between an old line
  // could pass for a new one. The frame clicks fall inside the texts: "<F1>" covers columns 3-6,
  // "<F2>" 13-16 and "<Esc>" 25-29.
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
    const char* report;
    // clang-format off
  } cases[] = {
      {"Esc", [](Terminal& t) { t.Key(VTERM_KEY_ESCAPE); }, "command 4"},
      {"F4", [](Terminal& t) { t.Key(FKey(4)); }, "command 4"},
      {"right button", [](Terminal& t) { t.Click(40, 10, 3); }, "command 4"},
      {"F1 on the date", [](Terminal& t) { t.Key(FKey(1)); }, "help kind=6 index=20"},
      {"F1 on bias", [](Terminal& t) { Press(t, VTERM_KEY_TAB, 2); t.Key(FKey(1)); }, "help kind=6 index=22"},
      {"<F1> on the frame", [](Terminal& t) { t.Click(4, 24); }, "command 6 spot 8"},
      {"<F2> on the frame", [](Terminal& t) { t.Click(14, 24); }, "command 6 spot 9"},
      {"<Esc> on the frame", [](Terminal& t) { t.Click(27, 24); }, "command 6 spot 7"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // F6, unbound, reaches the key procedure: a report of its own between cases.
    t.Key(FKey(6));
    ASSERT_TRUE(Handed(t, "key procedure F6")) << c.name;
    c.send(t);
    EXPECT_TRUE(Handed(t, c.report)) << c.name;
  }
}

// A small form: yes/no, pick-list and digit-picture fields.
class SetupForm : public ::testing::Test {
 protected:
  void SetUp() override {
    t = uitest::StartDemo("setup");
    ASSERT_TRUE(t.Appears("Does your printer"));
    ASSERT_TRUE(InField(t, 0));
    ASSERT_TRUE(t.WaitForQuiet());
  }
  Terminal t;
};

// Four kinds of input in one run: a yes/no field that stores 1 or 0, a list opened with a blank, a
// text left as it was, and a picture that refuses letters. Screen positions follow from the
// window's corner at column 6, row 3: field column 60 becomes 65.
TEST_F(SetupForm, YesNoPickListAndPictureFields) {
  EXPECT_EQ(t.Text(65, 3, 1), "Y");
  t.Type("n");
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(65, 3, 1) == "N"; }));
  int bells = t.Bells();
  t.Type("x");
  ASSERT_TRUE(t.WaitFor([&] { return t.Bells() == bells + 1; }));
  t.Key(VTERM_KEY_TAB);
  ASSERT_TRUE(InField(t, 1));
  t.Type(" ");  // opens the port list on the field's value
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(55, 5, 6) == " LPT1 " && t.AttrAt(55, 5) == 0x1F; })) << t.Dump();
  // Moves to the first entry starting with C, "COM1", and Enter then copies it into the field.
  t.Type("c");
  t.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(47, 5, 4) == "COM1"; })) << t.Dump();
  Press(t, VTERM_KEY_TAB, 2);
  ASSERT_TRUE(InField(t, 3));
  bells = t.Bells();
  t.Type("a");  // the stop field takes digits only
  ASSERT_TRUE(t.WaitFor([&] { return t.Bells() == bells + 1; }));
  t.Type("015");
  t.Key(FKey(2));
  EXPECT_TRUE(Stored(t, "ibm=0 port=COM1 start=027015 stop=015"));
}

// Down moves the choice inside the list, but leaving with Esc must not touch the field, so "LPT1"
// is stored. That also shows that Esc closed just the list and not the form.
TEST_F(SetupForm, ThePickListOpensOnTheFieldsValueAndEscKeepsIt) {
  t.Key(VTERM_KEY_TAB);
  ASSERT_TRUE(InField(t, 1));
  t.Type("L");  // a typed letter opens the list and matches
  ASSERT_TRUE(t.WaitFor([&] { return t.AttrAt(55, 5) == 0x1F; })) << t.Dump();
  t.Key(VTERM_KEY_DOWN);
  t.Key(VTERM_KEY_ESCAPE);
  t.Key(FKey(2));
  EXPECT_TRUE(Stored(t, "ibm=1 port=LPT1 start=027015 stop="));
}

TEST(TitleForm, ColoursInColourAndMonochrome) {
  const struct {
    const char* term;
    int bar, capital, letters, prompt, background;
  } cases[] = {{"xterm-256color", 0x09, 0x0C, 0x0A, 0x0E, 0x09}, {"xterm-mono", 0x0F, 0x0F, 0x07, 0x0F, 0x0F}};
  for (const auto& c : cases) {
    auto t = uitest::StartDemo("title", c.term);
    ASSERT_TRUE(t.Appears("Press any key to continue."));
    ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
    EXPECT_EQ(t.At(3, 5).text, "█");
    EXPECT_EQ(t.At(12, 5).text, "░");
    EXPECT_EQ(t.AttrAt(3, 5), c.bar) << c.term;
    EXPECT_EQ(t.AttrAt(37, 12), c.capital) << c.term;
    EXPECT_EQ(t.AttrAt(38, 12), c.letters) << c.term;
    EXPECT_EQ(t.AttrAt(29, 24), c.prompt) << c.term;
    EXPECT_EQ(t.AttrAt(1, 1) & 0xF0, c.background & 0xF0) << c.term;
    EXPECT_TRUE(t.At(55, 24).Blank());
    if (std::string(c.term) == "xterm-256color") {
      EXPECT_EQ(t.AttrAt(55, 24), 0x00);
    }
  }
}

TEST(TitleForm, AnyKeyEndsItAndTheColourSetIsBackAfterwards) {
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
  } keys[] = {
      {"a letter", [](Terminal& t) { t.Type("x"); }},
      {"Enter", [](Terminal& t) { t.Key(VTERM_KEY_ENTER); }},
      {"an unbound function key", [](Terminal& t) { t.Key(FKey(7)); }},
      {"Esc", [](Terminal& t) { t.Key(VTERM_KEY_ESCAPE); }},
  };
  for (const auto& k : keys) {
    auto t = uitest::StartDemo("title");
    ASSERT_TRUE(t.Appears("Press any key to continue."));
    k.send(t);
    ASSERT_TRUE(t.WaitForText("ended")) << k.name << t.Dump();
    ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
    EXPECT_EQ(t.AttrAt(35, 11), 0x30) << k.name;  // a window drawn in the common colours
  }
}

}  // namespace
