// The tape entry form and "Add a new record", as a user meets them in the
// whole program; the files are checked after the program has ended.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "records/tests/sondrix_session.h"

namespace {

using recordstest::SondrixSession;
using testsupport::FKey;

class TapeForm : public SondrixSession {
 protected:
  void Enter(int times = 1) {
    for (int i = 0; i < times; ++i) T().Key(VTERM_KEY_ENTER);
  }

  // The prompt left of the cursor: the last word before the field.
  std::string PromptAtCursor() {
    const auto [col, row] = T().Cursor();
    std::string text = T().Text(2, row, col - 2);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.substr(text.find_last_of(' ') + 1);
  }

  // The help window's title for the key that asks for help, and the help
  // window closed again.
  std::string HelpTitle(const std::function<void()>& ask) {
    ask();
    if (!T().WaitForText("<F1>Index")) return "no help window";
    std::string title = T().Text(10, 2, 60);
    const auto first = title.find_first_not_of("═ ");
    title = title.substr(first, title.find_last_not_of("═ ") - first + 1);
    T().Key(VTERM_KEY_ESCAPE);
    if (!T().WaitFor([&] { return !T().Contains("<F1>Index"); })) return "the help window stayed";
    if (!T().WaitForQuiet()) return "the screen did not settle";
    return title;
  }
  std::string HelpTitle() {
    return HelpTitle([&] { T().Key(FKey(1)); });
  }

  // The prompt of the field the cursor is in.
  std::string Where() {
    if (!T().WaitForQuiet()) return "(the screen did not settle)";
    return PromptAtCursor();
  }

  bool HintShown() { return T().Text(40, 25, 27) == "Press <+>, <->, or <Space> "; }
};

TEST_F(TapeForm, FrameTextsAndFieldsInColourAndMonochrome) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    StartAtMenu(mono ? "xterm-mono" : "xterm-256color");
    OpenAddForm();
    ExpectTexts({
        {1, 1, "╔"},
        {80, 1, "╗"},
        {1, 24, "╚"},
        {80, 24, "╝"},
        {1, 12, "║"},
        {30, 1, "CASSETTE TAPE DATABASE"},
        {2, 24, " <F1>Help  <F2>Accept  <Esc>Quit "},
        {69, 24, " PgUp/PgDn "},
        {80, 3, "↑"},
        {80, 22, "↓"},
        {2, 5, " Please enter the following information in the fields provided."},
        {5, 8, "Date Recorded"},
        {5, 10, "Noise Reduction"},
        {21, 10, "Yes    "},
        {21, 12, "Chrome "},
        {5, 14, "Artist"},
        {33, 20, "Tracks On Side A"},
        {4, 22, "1 "},
        {44, 22, "19"},
    });
    EXPECT_EQ(T().Cursor(), std::make_pair(21, 8));
    EXPECT_EQ(T().AttrAt(2, 5), mono ? 0x07 : 0x30) << T().DumpAttrs();  // fixed text
    EXPECT_EQ(T().AttrAt(5, 14), mono ? 0x0F : 0x31);                    // prompt
    EXPECT_EQ(T().AttrAt(21, 14), mono ? 0x70 : 0x1F);                   // field
    EXPECT_EQ(T().AttrAt(75, 14), mono ? 0x70 : 0x1F);                   // its 55th cell
    EXPECT_EQ(T().AttrAt(76, 14), mono ? 0x07 : 0x30);
    // The track columns' fields: 30 cells from column 7 and from column 47.
    for (const int first : {7, 47}) {
      EXPECT_EQ(T().AttrAt(first - 1, 22), mono ? 0x07 : 0x30) << "before the field at " << first;
      EXPECT_EQ(T().AttrAt(first, 22), mono ? 0x70 : 0x1F) << first;
      EXPECT_EQ(T().AttrAt(first + 29, 22), mono ? 0x70 : 0x1F) << first;
      EXPECT_EQ(T().AttrAt(first + 30, 22), mono ? 0x07 : 0x30) << "after the field at " << first;
    }
    T().Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(BackAtMenu());
    Quit();
  }
}

// A tape typed into every field, stored byte for byte with its three keys.
TEST_F(TapeForm, AddsEveryFieldAndAllSeventyTwoTracks) {
  StartAtMenu();
  OpenAddForm();
  tapedb::TapeRecord tape = recordstest::BlankTape();
  T().Key(FKey(5));
  T().Type("September 30, 1991");
  tape.DateRecorded.Set("September 30, 1991");
  Enter();
  T().Type(" +");  // Yes, Dolby B, Dolby C
  tape.NoiseReduction.Set("Dolby C");
  Enter();
  T().Type("--");  // Chrome, Normal, FeCr: the bytes after "FeCr" stay as "Normal" left them
  tape.Bias.Set("Normal");
  tape.Bias.Set("FeCr");
  Enter();
  const int bells = T().Bells();
  T().Type("Bj\u20ACörk");  // the euro sign has no code page 437 byte
  tape.Artist.Set("Bj\x94rk");
  Enter();
  T().Type("Homogenic");
  tape.SideATitle.Set("Homogenic");
  Enter();
  T().Type("Vespertine");
  tape.SideBTitle.Set("Vespertine");
  for (const char side : {'A', 'B'}) {
    tapedb::SideTracks& tracks = side == 'A' ? tape.SideATracks : tape.SideBTracks;
    for (int n = 1; n <= 36; ++n) {
      std::string title = std::string(1, side) + std::to_string(n) + " track";
      if (side == 'B' && n == 36) title = std::string(30, 'z');
      Enter();
      T().Type(title);
      tracks[static_cast<std::size_t>(n - 1)].Set(title);
    }
  }
  T().Type("!");  // past the end of the last track
  ASSERT_TRUE(T().WaitFor([&] { return T().Bells() >= bells + 2; })) << T().Bells() - bells;
  Accept();
  ASSERT_TRUE(BackAtMenu());
  EXPECT_EQ(T().Bells(), bells + 2);
  Quit();

  EXPECT_EQ(DataHeaderField(8), 1) << "NumRec";
  const std::string stored = DataRecord(1);
  const std::string expected = recordstest::Bytes(tape);
  ASSERT_EQ(stored.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(stored[i])),
              static_cast<int>(static_cast<unsigned char>(expected[i])))
        << "byte " << i;
  }
  EXPECT_TRUE(IndexHolds("BJ\x94RK"));
  EXPECT_TRUE(IndexHolds("Homogenic"));
  EXPECT_TRUE(IndexHolds("Vespertine"));
}

// Typed characters that code page 437 lacks are folded into it; one with
// no fold, like a glyph the code page has only at a printer control byte,
// gets the bell and is not stored.
TEST_F(TapeForm, TypedTextIsFoldedIntoPrintableCodePageBytes) {
  const struct {
    const char* typed;
    const char* stored;
    int bells;
  } cases[] = {
      {"Orchestra of Gdańsk and Łódź",
       "Orchestra of Gdansk and L\xA2"
       "dz",
       0},                                                    // Artist
      {"Live — “Best” … ’91", "Live - \"Best\" ... '91", 0},  // Side A title
      {"A • B · C", "A \xF9 B \xFA C", 0},                    // Side B title
      {"Sing♪♀↕§¶⌂ along", "Sing along", 6},                  // track A1
      {"\u2192 caf\u00E9 \u00F1", "-> caf\x82 \xA4", 0},      // track A2
  };
  StartAtMenu();
  OpenAddForm();
  Enter(3);
  for (const auto& c : cases) {
    const int bells = T().Bells();
    T().Type(c.typed);
    ASSERT_TRUE(T().WaitForQuiet());
    EXPECT_EQ(T().Bells(), bells + c.bells) << c.typed;
    Enter();
  }
  // Ctrl with a letter types no control byte either.
  const int bells = T().Bells();
  T().Type("x");
  T().Char('g', VTERM_MOD_CTRL);
  T().Type("y");
  ASSERT_TRUE(T().WaitFor([&] { return T().Bells() == bells + 1; })) << T().Bells() - bells;
  Accept();
  ASSERT_TRUE(BackAtMenu());
  Quit();
  const tapedb::TapeRecord tape = StoredTape(1);
  EXPECT_EQ(tape.Artist.View(), cases[0].stored);
  EXPECT_EQ(tape.SideATitle.View(), cases[1].stored);
  EXPECT_EQ(tape.SideBTitle.View(), cases[2].stored);
  EXPECT_EQ(tape.SideATracks[0].View(), cases[3].stored);
  EXPECT_EQ(tape.SideATracks[1].View(), cases[4].stored);
  EXPECT_EQ(tape.SideATracks[2].View(), "xy");
}

// The first key typed into a field just entered replaces its text in
// insert mode only; in overwrite mode it overwrites the character under the
// cursor. Only a key that edits or moves in the field ends that state: not
// Ins, not F2 with the confirmation cancelled.
TEST_F(TapeForm, FirstKeyReplacesOnlyInInsertMode) {
  const auto back_into_the_field = [&] {
    Enter();
    T().Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  };
  const auto ins = [&] { T().Key(VTERM_KEY_INS); };
  const struct {
    const char* name;
    std::function<void()> steps;
    const char* stored;
  } cases[] = {
      {"Ins, away and back, Z",
       [&] {
         ins();
         back_into_the_field();
         T().Type("Z");
         ins();
       },
       "Zbbey Road"},
      {"away and back, Ins, Z",
       [&] {
         back_into_the_field();
         ins();
         T().Type("Z");
         ins();
       },
       "Zbbey Road"},
      {"insert mode replaces",
       [&] {
         back_into_the_field();
         T().Type("Y");
       },
       "Y"},
      {"Ins twice keeps the replace",
       [&] {
         back_into_the_field();
         ins();
         ins();
         T().Type("Q");
       },
       "Q"},
      {"a cursor key edits in place",
       [&] {
         back_into_the_field();
         T().Key(VTERM_KEY_RIGHT);
         T().Type("X");
       },
       "AXbbey Road"},
      {"F2 with the confirmation cancelled",
       [&] {
         back_into_the_field();
         T().Key(FKey(2));
         ASSERT_TRUE(T().Appears("finished editing."));
         T().Key(VTERM_KEY_ESCAPE);
         ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("finished editing."); }));
         T().Type("W");
       },
       "W"},
  };
  StartAtMenu();
  OpenAddForm();
  Enter(6);  // side A, track 1
  for (const auto& c : cases) {
    T().Type("Abbey Road");
    c.steps();
    Enter();
  }
  Accept();
  ASSERT_TRUE(BackAtMenu());
  Quit();
  const tapedb::TapeRecord tape = StoredTape(1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(tape.SideATracks[i].View(), std::string(cases[i].stored)) << cases[i].name;
  }
}

TEST_F(TapeForm, LeavingStoresNothing) {
  StartAtMenu();
  const struct {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"Esc", [&] { T().Key(VTERM_KEY_ESCAPE); }},
      {"F4", [&] { T().Key(FKey(4)); }},
      {"right button", [&] { T().Click(40, 12, 3); }},
      {"<Esc>", [&] { T().Click(27, 24); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenAddForm();
    Enter(3);
    T().Type("Left behind");
    c.leave();
    ASSERT_TRUE(BackAtMenu());
  }
  // The menu shows the mouse pointer again.
  T().MouseMove(60, 20);
  EXPECT_TRUE(T().WaitFor([&] { return T().At(60, 20).text == "\u2666"; })) << T().Dump();
  // Nothing to print either.
  ExpectNothingToPrint();
  Quit();
  EXPECT_EQ(DataHeaderField(8), 0) << "NumRec";
  EXPECT_EQ(dir_.Read("SONDRIX.DAT").size(), tapedb::TapeRecordLength);
}

TEST_F(TapeForm, CancelInTheConfirmationKeepsWhatWasTyped) {
  StartAtMenu();
  OpenAddForm();
  Enter(3);
  T().Type("Kept");
  Enter(3);
  T().Type("Track one");
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears("finished editing."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("finished editing."); }));
  T().Click(14, 24);  // "<F2>"
  ASSERT_TRUE(T().Appears("finished editing."));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Click(40, 13);  // Cancel
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("finished editing."); }));
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_EQ(T().Text(21, 14, 5), "Kept ") << T().Dump();
  EXPECT_EQ(T().Text(7, 22, 10), "Track one ");
  T().Type(" more");  // the cursor stands where it was
  Accept();
  ASSERT_TRUE(BackAtMenu());
  Quit();
  tapedb::TapeRecord tape;
  std::memcpy(&tape, DataRecord(1).data(), sizeof tape);
  EXPECT_EQ(tape.Artist.View(), "Kept");
  EXPECT_EQ(tape.SideATracks[0].View(), "Track one more");
}

// What is typed after each move shows in the stored tape which field the
// move reached; the prompt at the cursor shows it on the screen.
TEST_F(TapeForm, FieldOrderRunsDownEachColumnAndWraps) {
  StartAtMenu();
  OpenAddForm();
  EXPECT_EQ(Where(), "Recorded");
  Enter(6 + 17);
  EXPECT_EQ(Where(), "18");
  T().Type("a18");
  Enter();
  EXPECT_EQ(Where(), "19");
  // The form has scrolled: the row is wherever track 19 now shows.
  const int row = T().Cursor().second;
  EXPECT_EQ(T().Cursor().first, 47) << "the right-hand column's field";
  T().Type("a19");
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_EQ(T().Text(44, row, 8), "19 a19  ");
  T().Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  EXPECT_EQ(Where(), "18");
  Enter(1 + 17);
  T().Type("a36");
  Enter();
  EXPECT_EQ(Where(), "1");
  T().Type("b1");
  Enter(35);
  T().Type("b36");
  Enter();
  EXPECT_EQ(Where(), "Recorded");
  T().Key(VTERM_KEY_UP);
  EXPECT_EQ(Where(), "36");
  T().Type("!");
  Accept();
  ASSERT_TRUE(BackAtMenu());
  Quit();
  const tapedb::TapeRecord tape = StoredTape(1);
  EXPECT_EQ(tape.SideATracks[17].View(), "a18");
  EXPECT_EQ(tape.SideATracks[18].View(), "a19");
  EXPECT_EQ(tape.SideATracks[35].View(), "a36");
  EXPECT_EQ(tape.SideBTracks[0].View(), "b1");
  EXPECT_EQ(tape.SideBTracks[35].View(), "!");  // typed into a field just entered: it replaces the value
}

TEST_F(TapeForm, ChoiceHintHelpAndHotSpots) {
  StartAtMenu();
  OpenAddForm();
  EXPECT_EQ(T().Text(40, 25, 27), std::string(27, ' '));
  EXPECT_EQ(T().AttrAt(40, 25), 0x0F);
  for (const char* field : {"Noise Reduction", "Bias"}) {
    Enter();
    ASSERT_TRUE(T().WaitFor([&] { return HintShown(); })) << field << "\n" << T().Dump();
    EXPECT_EQ(T().AttrAt(40, 25), 0x0F);
    EXPECT_EQ(T().AttrAt(65, 25), 0x0F);
    EXPECT_EQ(HelpTitle(), field);
  }
  Enter();
  ASSERT_TRUE(T().WaitFor([&] { return T().Text(40, 25, 27) == std::string(27, ' '); })) << T().Dump();
  EXPECT_EQ(T().AttrAt(66, 25), 0x0F);
  EXPECT_EQ(HelpTitle([&] { T().Click(4, 24); }), "Artist");  // "<F1>"
  EXPECT_EQ(HelpTitle([&] { T().Key(FKey(6)); }), "Help and the function keys");
  T().Click(70, 24);  // on the frame but no hot spot
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears("finished editing."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("finished editing."); }));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
}

TEST_F(TapeForm, ScrollBarArrowsAndPages) {
  StartAtMenu();
  OpenAddForm();
  const auto text_row = [&](std::string_view text) {
    const auto at = T().Find(text);
    return at ? at->second : 0;
  };
  EXPECT_EQ(text_row("Please enter"), 5);
  T().Click(80, 22);  // down arrow
  ASSERT_TRUE(T().WaitFor([&] { return text_row("Please enter") == 4; })) << T().Dump();
  T().Click(80, 22);
  ASSERT_TRUE(T().WaitFor([&] { return text_row("Please enter") == 3; })) << T().Dump();
  T().Click(80, 3);  // up arrow
  ASSERT_TRUE(T().WaitFor([&] { return text_row("Please enter") == 4; })) << T().Dump();
  T().Key(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(T().WaitFor([&] { return text_row("Tracks On Side B") > 0; })) << T().Dump();
  // The form's rows may reach the terminal before the slider's: read both
  // only once the screen has settled.
  ASSERT_TRUE(T().WaitForQuiet());
  const auto slider = [&] { return text_row("▓"); };
  const int slider_row = slider();
  T().Key(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(T().WaitFor([&] { return text_row("Tracks On Side B") == 4; })) << T().Dump();
  EXPECT_TRUE(T().WaitFor([&] { return slider() > slider_row; })) << "the slider follows the form\n" << T().Dump();
  T().Key(VTERM_KEY_PAGEUP);
  T().Key(VTERM_KEY_PAGEUP);
  T().Key(VTERM_KEY_PAGEUP);
  ASSERT_TRUE(T().WaitFor([&] { return text_row("Please enter") == 5; })) << T().Dump();
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
}

}  // namespace
