// The browse screen as a user meets it: the whole program in a terminal
// emulator on a database of a few hundred tapes; the files are checked after
// the program has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/tests/browse_session.h"
#include "config/settings.h"
#include "platform/codepage.h"
#include "print/print.h"
#include "tapedb/tapedb.h"

namespace browsetest {
namespace {

using testsupport::FKey;
using testsupport::Terminal;

constexpr int TapeCount = 300;

// The 78 visible characters of a 202-character line at an offset.
std::string Visible(const std::string& cp437, int offset) {
  return platform::Cp437ToUtf8(std::string_view(cp437).substr(static_cast<std::size_t>(offset), 78));
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The row text of tape n.
std::string RowOf(int n) {
  tapedb::TapeRecord tape = NumberedTape(n);
  browse::BrowseRow row;
  browse::BuildTapeRow(row, 1, &tape, tapedb::TapeRecordLength);
  return row.Text;
}

class BrowseScreenTest : public BrowseSession {
 protected:
  void OpenOn(int tapes, const std::string& term = "xterm-256color") {
    MakeNumberedDatabase(tapes);
    StartAtMenu(term);
    ASSERT_TRUE(OpenBrowser());
  }
  // The header line and the highlighted first row at an offset.
  ::testing::AssertionResult AtOffset(int offset) {
    const std::string header = Visible(browse::TapeHeaderLine(), offset);
    const std::string row = Visible(RowOf(1), offset);
    const auto holds = [&] { return T().Text(2, HeaderRow, 78) == header && T().Text(2, FirstListRow, 78) == row; };
    if (T().WaitFor(holds) && T().WaitForQuiet() && holds()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not at offset " << offset << "\n" << T().Dump();
  }
  // The form for the highlighted tape, its artist field holding `artist`.
  ::testing::AssertionResult FormOn(const std::string& artist) {
    if (!T().WaitForText("CASSETTE TAPE DATABASE")) return ::testing::AssertionFailure() << "no form\n" << T().Dump();
    return Shows(21, 14, artist);
  }
  // In the open form: a new artist, then F2 and Ok.
  void ChangeArtist(const std::string& artist) {
    for (int i = 0; i < 3; ++i) T().Key(VTERM_KEY_ENTER);
    T().Char('y', VTERM_MOD_CTRL);  // clears the field
    T().Type(artist);
    Accept();
  }
  void Accept() {
    T().Key(FKey(2));
    ASSERT_TRUE(T().Appears("finished editing."));
    ASSERT_TRUE(T().WaitForQuiet());
    T().Key(VTERM_KEY_ENTER);
  }
  void LeaveBrowser() {
    T().Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(BackAtMenu());
  }
};

struct Look {
  const char* term;
  std::uint8_t normal, highlight, frame, header;
};

TEST_F(BrowseScreenTest, WindowHeadersLinesRowsAndBarsInColourAndMonochrome) {
  MakeNumberedDatabase(TapeCount);
  for (const Look& look :
       {Look{"xterm-256color", 0x30, 0x1F, 0x30, 0x3F}, Look{"xterm-mono", 0x07, 0x70, 0x0F, 0x07}}) {
    SCOPED_TRACE(look.term);
    StartAtMenu(look.term);
    ASSERT_TRUE(OpenBrowser());
    EXPECT_EQ(T().Row(1), "╒ Sondrix Browser ══<F1>Help <F2>Delete <F3>Update <F4>Print <F5>Add <Esc>Quit ╕");
    EXPECT_EQ(T().AttrAt(1, 1), look.frame);
    EXPECT_EQ(T().AttrAt(3, 1), look.header);
    EXPECT_EQ(T().AttrAt(30, 1), look.header);
    EXPECT_EQ(T().Text(2, HeaderRow, 78),
              "Date              │ Noise │ Bias  │ Artist                                    ");
    EXPECT_EQ(T().Text(2, FirstListRow, 78),
              "1991-02-02        │None   │Normal │Artist 001                                 ");
    EXPECT_EQ(T().Text(2, SeparatorRow, 78), Visible(browse::TapeSeparatorLine(), 0));
    for (int place = 1; place <= ListRows; ++place) {
      const int row = FirstListRow + place - 1;
      EXPECT_EQ(T().Text(2, row, 78), Visible(RowOf(place), 0)) << place;
      EXPECT_EQ(T().AttrAt(2, row), place == 1 ? look.highlight : look.normal) << place;
      EXPECT_EQ(T().AttrAt(79, row), place == 1 ? look.highlight : look.normal) << place;
    }
    EXPECT_EQ(T().AttrAt(2, HeaderRow), look.normal);
    EXPECT_EQ(T().AttrAt(2, SeparatorRow), look.normal);
    EXPECT_EQ(T().Text(2, 24, 78), std::string(78, ' '));
    // The sideways bar on the bottom edge with its slider at 0 …
    EXPECT_EQ(T().Text(1, 25, 4), "╘═←▓");
    EXPECT_EQ(T().Text(77, 25, 4), "░→═╛");
    // … and the engine's bar over the right edge, the slider at the top.
    EXPECT_EQ(T().At(80, 2).text, "↑");
    EXPECT_EQ(T().At(80, 3).text, "▓");
    EXPECT_EQ(T().At(80, 12).text, "░");
    EXPECT_EQ(T().At(80, 22).text, "░");
    EXPECT_EQ(T().At(80, 23).text, "↓");
    EXPECT_EQ(T().AttrAt(80, 12), 0x07);
    EXPECT_EQ(T().At(80, 24).text, "│");
    LeaveBrowser();
    Quit();
  }
}

TEST_F(BrowseScreenTest, SidewaysScrollingGoesTo124AndBack) {
  OpenOn(30);
  const struct {
    std::function<void(Terminal&)> send;
    int offset;
  } steps[] = {
      {[](Terminal& t) { t.Key(VTERM_KEY_RIGHT); }, 1},
      {[](Terminal& t) { t.Char('d', VTERM_MOD_CTRL); }, 2},
      {[](Terminal& t) { t.Key(VTERM_KEY_LEFT); }, 1},
      {[](Terminal& t) { t.Char('s', VTERM_MOD_CTRL); }, 0},
      {[](Terminal& t) { t.Key(VTERM_KEY_LEFT); }, 0},
      {[](Terminal& t) { t.Key(FKey(10)); }, 124},
      {[](Terminal& t) { t.Key(VTERM_KEY_RIGHT); }, 124},
      {[](Terminal& t) { t.Key(VTERM_KEY_LEFT); }, 123},
      {[](Terminal& t) { t.Key(FKey(9)); }, 0},
      {[](Terminal& t) { t.Key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL); }, 124},
      {[](Terminal& t) { t.Key(VTERM_KEY_LEFT, VTERM_MOD_CTRL); }, 0},
  };
  for (const auto& step : steps) {
    step.send(T());
    ASSERT_TRUE(AtOffset(step.offset));
  }
  // At 124 the last column of every line is the last one shown; the slider
  // stands at the end of its track.
  T().Key(FKey(10));
  ASSERT_TRUE(AtOffset(124));
  EXPECT_EQ(T().Text(76, 25, 3), "░▓→");
}

TEST_F(BrowseScreenTest, LongestArtistHasItsBarInColumn91LikeEveryRow) {
  std::vector<tapedb::TapeRecord> tapes;
  tapedb::TapeRecord longest = NumberedTape(0);
  longest.Artist.Set(std::string(55, 'A'));
  tapes.push_back(longest);
  for (int n = 1; n <= 25; ++n) tapes.push_back(NumberedTape(n));
  MakeDatabase(tapes);
  StartAtMenu();
  ASSERT_TRUE(OpenBrowser());
  for (int i = 0; i < 36; ++i) T().Key(VTERM_KEY_RIGHT);
  // Column 91 of a line is the 55th shown at offset 36: screen column 56.
  ASSERT_TRUE(Shows(2, HeaderRow, Visible(browse::TapeHeaderLine(), 36)));
  EXPECT_EQ(T().Text(2, FirstListRow, 54), std::string(54, 'A'));
  EXPECT_EQ(T().At(56, HeaderRow).text, "│");
  EXPECT_EQ(T().At(56, SeparatorRow).text, "┼");
  for (int row = FirstListRow; row < FirstListRow + ListRows; ++row) EXPECT_EQ(T().At(56, row).text, "│") << row;
}

TEST_F(BrowseScreenTest, KeysMoveTheHighlightAndPageThroughTheList) {
  OpenOn(TapeCount);
  const struct {
    const char* name;
    std::function<void(Terminal&)> send;
    int place, tape;
    // clang-format off
  } steps[] = {
      {"Down", [](Terminal& t) { t.Key(VTERM_KEY_DOWN); }, 2, 2},
      {"Ctrl-X", [](Terminal& t) { t.Char('x', VTERM_MOD_CTRL); }, 3, 3},
      {"Ctrl-Z", [](Terminal& t) { t.Char('z', VTERM_MOD_CTRL); }, 4, 4},
      {"Up", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, 3, 3},
      {"Ctrl-E", [](Terminal& t) { t.Char('e', VTERM_MOD_CTRL); }, 2, 2},
      {"Ctrl-W", [](Terminal& t) { t.Char('w', VTERM_MOD_CTRL); }, 1, 1},
      {"Up at the first tape", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, 1, 1},
      {"wheel down", [](Terminal& t) { t.Press(40, 24, 5); }, 2, 2},
      {"wheel up", [](Terminal& t) { t.Press(40, 24, 4); }, 1, 1},
      {"PgDn", [](Terminal& t) { t.Key(VTERM_KEY_PAGEDOWN); }, 1, 21},
      {"Ctrl-C", [](Terminal& t) { t.Char('c', VTERM_MOD_CTRL); }, 1, 41},
      {"Up scrolls one tape", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, 1, 40},
      {"PgUp", [](Terminal& t) { t.Key(VTERM_KEY_PAGEUP); }, 1, 20},
      {"Ctrl-R", [](Terminal& t) { t.Char('r', VTERM_MOD_CTRL); }, 1, 1},
      {"End", [](Terminal& t) { t.Key(VTERM_KEY_END); }, 20, 300},
      {"Down at the last tape", [](Terminal& t) { t.Key(VTERM_KEY_DOWN); }, 20, 300},
      {"Home", [](Terminal& t) { t.Key(VTERM_KEY_HOME); }, 1, 1},
      {"Ctrl-PgDn", [](Terminal& t) { t.Key(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL); }, 20, 300},
      {"Up", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, 19, 299},
      {"Ctrl-PgUp", [](Terminal& t) { t.Key(VTERM_KEY_PAGEUP, VTERM_MOD_CTRL); }, 1, 1},
      {"Ctrl-Q C", [](Terminal& t) { t.Char('q', VTERM_MOD_CTRL); t.Type("c"); }, 20, 300},
      {"Ctrl-Q R", [](Terminal& t) { t.Char('q', VTERM_MOD_CTRL); t.Type("R"); }, 1, 1},
  };
  // clang-format on
  for (const auto& step : steps) {
    step.send(T());
    ASSERT_TRUE(Highlighted(step.place, ArtistOf(step.tape))) << step.name;
  }
  // Down on the last row of a page brings one tape in at the bottom.
  for (int i = 0; i < 20; ++i) T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(Highlighted(20, ArtistOf(21)));
  EXPECT_EQ(ArtistInRow(1), ArtistOf(2));
}

TEST_F(BrowseScreenTest, DeleteTakesTheTapeAwayAndTheLastOneClosesTheWindow) {
  OpenOn(3);
  T().Key(VTERM_KEY_DOWN);
  T().Key(FKey(2));
  ASSERT_TRUE(Highlighted(2, ArtistOf(3)));
  EXPECT_EQ(ArtistInRow(1), ArtistOf(1));
  EXPECT_EQ(ArtistInRow(3), "");
  T().Key(VTERM_KEY_DEL);
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  T().Key(FKey(2));
  ASSERT_TRUE(BackAtMenu());
  // An empty database cannot be browsed.
  T().Char('B');
  ASSERT_TRUE(T().Appears("Browse Error"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
  Quit();
  EXPECT_TRUE(StoredArtists().empty());
}

// The last tape in artist order is record 1, stored before the tape that
// takes its place at the end of the list.
TEST_F(BrowseScreenTest, DeletingTheLastTapeLeavesAFullPageEndingWithTheNewLast) {
  std::vector<tapedb::TapeRecord> tapes = {NumberedTape(21)};
  for (int n = 1; n <= 20; ++n) tapes.push_back(NumberedTape(n));
  MakeDatabase(tapes);
  StartAtMenu();
  ASSERT_TRUE(OpenBrowser());
  T().Key(VTERM_KEY_END);
  ASSERT_TRUE(Highlighted(20, ArtistOf(21)));
  T().Key(FKey(2));
  ASSERT_TRUE(Highlighted(20, ArtistOf(20)));
  EXPECT_EQ(ArtistInRow(1), ArtistOf(1));
}

TEST_F(BrowseScreenTest, UpdateThroughTheFormStoresTheChangedTape) {
  OpenOn(30);
  T().Key(VTERM_KEY_DOWN);
  T().Key(FKey(3));
  ASSERT_TRUE(FormOn(ArtistOf(2)));
  ChangeArtist("Zebra");
  // The changed tape has gone to its place; the tape after it takes the row.
  ASSERT_TRUE(Highlighted(2, ArtistOf(3)));
  EXPECT_EQ(T().Row(25), "╘═←▓" + Repeated("░", 73) + "→═╛");
  T().Key(VTERM_KEY_END);
  ASSERT_TRUE(Highlighted(20, "Zebra"));
  // Enter opens the form as well; leaving it changes nothing.
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(FormOn("Zebra"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Highlighted(20, "Zebra"));
  LeaveBrowser();
  Quit();
  std::vector<std::string> artists = StoredArtists();
  EXPECT_EQ(std::count(artists.begin(), artists.end(), "Zebra"), 1);
  EXPECT_EQ(std::count(artists.begin(), artists.end(), ArtistOf(2)), 0);
  EXPECT_EQ(artists.size(), 30u);
}

TEST_F(BrowseScreenTest, UpdateThatClearsTheArtistIsRefusedAndSaysSo) {
  OpenOn(30);
  const std::vector<std::string> before = StoredArtists();
  T().Key(FKey(3));
  ASSERT_TRUE(FormOn(ArtistOf(1)));
  ChangeArtist("");
  ASSERT_TRUE(Shows(11, 13, "Unable to update record"));
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  LeaveBrowser();
  Quit();
  EXPECT_EQ(StoredArtists(), before);
}

TEST_F(BrowseScreenTest, AddThroughTheFormListsTheNewTapeInItsPlace) {
  OpenOn(30);
  T().Key(VTERM_KEY_DOWN);
  T().Key(VTERM_KEY_DOWN);
  T().Key(FKey(5));
  ASSERT_TRUE(FormOn(""));
  ChangeArtist("Artist 002a");
  // The highlight stays on its row and tape; the new one stands above it.
  ASSERT_TRUE(Highlighted(3, ArtistOf(3)));
  EXPECT_EQ(ArtistInRow(2), "Artist 002a");
  EXPECT_EQ(ArtistInRow(1), ArtistOf(2));
  T().Key(VTERM_KEY_INS);
  ASSERT_TRUE(FormOn(""));
  ChangeArtist("Artist 003a");
  ASSERT_TRUE(Highlighted(3, ArtistOf(3)));
  EXPECT_EQ(ArtistInRow(4), "Artist 003a");
  LeaveBrowser();
  Quit();
  const std::vector<std::string> artists = StoredArtists();
  EXPECT_EQ(artists.size(), 32u);
  EXPECT_EQ(std::count(artists.begin(), artists.end(), "Artist 002a"), 1);
  EXPECT_EQ(std::count(artists.begin(), artists.end(), "Artist 003a"), 1);
}

TEST_F(BrowseScreenTest, PrintSendsTheLabelOfTheHighlightedTape) {
  MakeNumberedDatabase(30);
  StartAtMenuWithPort("OUT");
  ASSERT_TRUE(OpenBrowser());
  T().Key(VTERM_KEY_DOWN);
  T().Key(FKey(4));
  ASSERT_TRUE(T().Appears("Print Utility"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  EXPECT_FALSE(dir_.Exists("OUT"));
  T().Key(FKey(4));
  ASSERT_TRUE(T().Appears("Make sure that your printer is turned on"));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  LeaveBrowser();
  Quit();
  const std::string label = print::ComposeLabel(NumberedTape(2), config::NewProgramFileSettings.IbmCharset != 0,
                                                print::DecodePrinterCodes(config::NewProgramFileSettings));
  EXPECT_EQ(dir_.Read("OUT"), label);
}

// After the browser, the menu's "Print label" prints the tape left
// highlighted, not the last one the list read (the bottom row of the page),
// nor the tape added before.
TEST_F(BrowseScreenTest, PrintLabelAfterBrowsingPrintsTheTapeLeftHighlighted) {
  MakeNumberedDatabase(30);
  StartAtMenuWithPort("OUT");
  T().Char('A');
  ASSERT_TRUE(T().Appears("CASSETTE TAPE DATABASE"));
  ASSERT_TRUE(T().WaitForQuiet());
  ChangeArtist("Zed");
  ASSERT_TRUE(BackAtMenu());
  ASSERT_TRUE(OpenBrowser());
  T().Key(VTERM_KEY_DOWN);
  T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(Highlighted(3, ArtistOf(3)));
  LeaveBrowser();
  T().Char('P');
  ASSERT_TRUE(T().Appears("Make sure that your printer is turned on"));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(BackAtMenu());
  Quit();
  const std::string label = print::ComposeLabel(NumberedTape(3), config::NewProgramFileSettings.IbmCharset != 0,
                                                print::DecodePrinterCodes(config::NewProgramFileSettings));
  EXPECT_EQ(dir_.Read("OUT"), label);
}

TEST_F(BrowseScreenTest, HotSpotsOnTheTopFrameActAsTheirKeys) {
  OpenOn(30);
  T().Key(VTERM_KEY_DOWN);
  ClickAt(42, 1);  // "<F3>"
  ASSERT_TRUE(FormOn(ArtistOf(2)));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  ClickAt(55, 1);  // the last cell of "<F4>"
  ASSERT_TRUE(T().Appears("Print Utility"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  ClickAt(62, 1);  // the first cell of "<F5>"
  ASSERT_TRUE(FormOn(""));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  ClickAt(22, 1);  // "<F1>"
  ASSERT_TRUE(T().Appears("<F1>Index"));
  EXPECT_TRUE(T().Contains("Browse screen"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  ClickAt(33, 1);  // "<F2>"
  ASSERT_TRUE(Highlighted(2, ArtistOf(3)));
  ClickAt(72, 1);  // "<Esc>"
  ASSERT_TRUE(BackAtMenu());
  Quit();
  EXPECT_EQ(StoredArtists().size(), 29u);
}

TEST_F(BrowseScreenTest, SidewaysBarAnswersClicksOnItsArrowsAndTrack) {
  OpenOn(30);
  ClickAt(78, 25);  // right arrow
  ASSERT_TRUE(AtOffset(1));
  ClickAt(77, 25);  // the end of the track
  ASSERT_TRUE(AtOffset(124));
  ClickAt(3, 25);  // left arrow
  ASSERT_TRUE(AtOffset(123));
  ClickAt(4, 25);
  ASSERT_TRUE(AtOffset(0));
}

TEST_F(BrowseScreenTest, ScrollBarAndRowClicksMoveTheHighlight) {
  OpenOn(TapeCount);
  ClickAt(30, FirstListRow + 4);  // another row: the highlight goes there
  ASSERT_TRUE(Highlighted(5, ArtistOf(5)));
  ClickAt(80, 23);  // down arrow
  ASSERT_TRUE(Highlighted(6, ArtistOf(6)));
  ClickAt(80, 22);  // the last track row: the last tape
  ASSERT_TRUE(Highlighted(20, ArtistOf(TapeCount)));
  EXPECT_EQ(T().At(80, 22).text, "▓");
  ClickAt(80, 2);  // up arrow
  ASSERT_TRUE(Highlighted(19, ArtistOf(TapeCount - 1)));
  ClickAt(80, 3);  // the first track row: the first tape
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  // Halfway down the track: a tape about halfway through the list, in the
  // highlight's row.
  ClickAt(80, 13);
  ASSERT_TRUE(T().WaitFor([&] { return ArtistInRow(1) != ArtistOf(1); }));
  ASSERT_TRUE(T().WaitForQuiet());
  const int tape = std::stoi(ArtistInRow(1).substr(7));
  EXPECT_GT(tape, TapeCount / 3);
  EXPECT_LT(tape, TapeCount * 2 / 3);
  EXPECT_TRUE(T().At(80, 12).text == "▓" || T().At(80, 13).text == "▓" || T().At(80, 14).text == "▓") << T().Dump();
  // A click on the highlighted row opens its tape in the form.
  ClickAt(30, FirstListRow);
  ASSERT_TRUE(FormOn(ArtistOf(tape)));
}

// A tape whose artist is empty has no entry in the artist index once the
// database has been rebuilt: the database holds a tape, the list has none.
TEST_F(BrowseScreenTest, ListWithNothingToShowReturnsToTheMenu) {
  tapedb::TapeRecord nameless = NumberedTape(1);
  nameless.Artist.Set("");
  MakeDatabase({nameless});
  RebuildDatabase();
  StartAtMenu();
  T().Char('B');
  ASSERT_TRUE(BackAtMenu());
  Quit();
  EXPECT_EQ(StoredArtists(), std::vector<std::string>{""});
}

TEST_F(BrowseScreenTest, EngineErrorIsShownAndTheScreenCloses) {
  MakeNumberedDatabase(TapeCount);
  // The first page reads 20 records; every read after them fails.
  StartProbe({"SONDRIX.DAT", "read", "21", "5", "from"});
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  T().Key(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(T().WaitForText("10140 : Unexpected DOS error, probably a lock violation"));
  ASSERT_TRUE(T().WaitForText("returned, closed"));
}

TEST_F(BrowseScreenTest, DeleteThatFailsSaysWhyAndLeavesTheTape) {
  MakeNumberedDatabase(30);
  const std::vector<std::string> before = StoredArtists();
  // The first write marks the files in use; the second is the delete's.
  StartProbe({"SONDRIX.DAT", "write", "2", "28"});
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  T().Key(VTERM_KEY_DOWN);
  T().Key(FKey(2));
  ASSERT_TRUE(Shows(11, 13, "10075 : File write error"));
  ASSERT_TRUE(Highlighted(2, ArtistOf(2)));
  T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(Highlighted(3, ArtistOf(3)));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitForText("returned, closed"));
  EXPECT_EQ(StoredArtists(), before);
}

TEST_F(BrowseScreenTest, UpdateThatFailsSaysWhyAndLeavesTheTape) {
  MakeNumberedDatabase(30);
  const std::vector<std::string> before = StoredArtists();
  StartProbe({"SONDRIX.DAT", "write", "2", "28"});
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  T().Key(FKey(3));
  ASSERT_TRUE(FormOn(ArtistOf(1)));
  ChangeArtist("Zebra");
  ASSERT_TRUE(Shows(11, 13, "10075 : File write error"));
  ASSERT_TRUE(Highlighted(1, ArtistOf(1)));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitForText("returned, closed"));
  EXPECT_EQ(StoredArtists(), before);
}

}  // namespace
}  // namespace browsetest
