#include "browse/tests/browse_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "tapedb/tapedb.h"
#include "tests/support/tape_database.h"

namespace browsetest {
namespace {

// Place of the artist's length byte within a stored record; the characters follow it.
constexpr std::size_t ArtistOffset = 39;
constexpr int ArtistCol = 37;  // column 36 of a row, in the window from column 2

bool HighlightAttr(std::uint8_t attr) { return attr == 0x1F || attr == 0x70; }

// Cells a UTF-8 text takes: its code points.
int CellsOf(const std::string& utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "╘═←▓" is 12 bytes but counts
  // as 4.
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string ArtistOf(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "Artist %03d", n);
  return text;
}

tapedb::TapeRecord NumberedTape(int n) {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  char text[32];
  std::snprintf(text, sizeof text, "1991-%02d-%02d", n % 12 + 1, n % 28 + 1);
  tape.DateRecorded.Set(text);
  tape.NoiseReduction.Set(n % 2 == 0 ? "Dolby B" : "None");
  tape.Bias.Set(n % 3 == 0 ? "Chrome" : "Normal");
  tape.Artist.Set(ArtistOf(n));
  std::snprintf(text, sizeof text, "Side A of %03d", n);
  tape.SideATitle.Set(text);
  std::snprintf(text, sizeof text, "Side B of %03d", n);
  tape.SideBTitle.Set(text);
  tape.SideATracks[0].Set("First track");
  return tape;
}

void BrowseSession::MakeDatabase(const std::vector<tapedb::TapeRecord>& tapes) {
  testsupport::MakeTapeDatabase(dir_, tapes);
}

void BrowseSession::RebuildDatabase() {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  tapedb::RebuildTapeDatabase("SONDRIX");
  std::filesystem::current_path(previous);
}

void BrowseSession::MakeNumberedDatabase(int n) {
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(12));
  std::vector<tapedb::TapeRecord> tapes;
  for (int i : order) tapes.push_back(NumberedTape(i));
  MakeDatabase(tapes);
}

void BrowseSession::StartAtMenu(const std::string& term) {
  ASSERT_TRUE(session_.StartAtMenu(testsupport::Options().Term(term)));
}

void BrowseSession::StartAtMenuWithPort(const std::string& port) {
  session_.Install(port);
  ASSERT_TRUE(session_.StartAtMenu());
}

// Returns without waiting for the screen; the caller waits for the first list itself.
void BrowseSession::StartProbe(const std::vector<std::string>& args) {
  term_.emplace(testsupport::Options().Cwd(dir_.Path()));
  std::vector<std::string> argv = {BROWSE_PROBE};
  argv.insert(argv.end(), args.begin(), args.end());
  T().Start(argv);
}

::testing::AssertionResult BrowseSession::BackAtMenu() { return session_.AtMenu(); }

::testing::AssertionResult BrowseSession::OpenBrowser() {
  T().Char('B');
  if (!T().WaitFor([&] { return T().Contains("Sondrix Browser") && T().Contains("│ Noise │"); })) {
    return ::testing::AssertionFailure() << "the browser did not open\n" << T().Dump();
  }
  if (!T().WaitForQuiet()) return ::testing::AssertionFailure() << "the screen did not settle\n" << T().Dump();
  return ::testing::AssertionSuccess();
}

void BrowseSession::ClickAt(int col, int row) {
  T().Click(col, row);
  T().MouseMove(80, 25);  // the pointer out of the way of what the click shows
}

void BrowseSession::Quit() { ASSERT_TRUE(session_.Quit()); }

::testing::AssertionResult BrowseSession::Highlighted(int place, const std::string& artist) {
  // Places count from 1: place 20 is screen row 23.
  const int row = FirstListRow + place - 1;
  const auto holds = [&] {
    // The byte count serves as the cell count, which suits ASCII artists only. The attribute in
    // column 2 stands for the whole row.
    return T().Text(ArtistCol, row, static_cast<int>(artist.size())) == artist && HighlightAttr(T().AttrAt(2, row));
  };
  // The condition is tested again after the quiet, since a match seen halfway through a redraw may
  // not last.
  if (T().WaitFor(holds) && T().WaitForQuiet() && holds()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << artist << " is not highlighted in list row " << place << "\n"
                                       << T().Dump() << T().DumpAttrs();
}

::testing::AssertionResult BrowseSession::Shows(int col, int row, const std::string& utf8) {
  const auto holds = [&] { return T().Text(col, row, CellsOf(utf8)) == utf8; };
  if (T().WaitFor(holds) && T().WaitForQuiet() && holds()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << utf8 << "\" not at " << col << "," << row << "\n" << T().Dump();
}

std::string BrowseSession::ArtistInRow(int place) {
  // Reads the screen as it stands, so call it after a check that waits. A blank row gives an empty
  // string.
  std::string text = T().Text(ArtistCol, FirstListRow + place - 1, 40);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> BrowseSession::StoredArtists() {
  const std::string dat = dir_.Read("SONDRIX.DAT");
  std::vector<std::string> artists;
  for (std::size_t at = tapedb::TapeRecordLength; at + tapedb::TapeRecordLength <= dat.size();
       at += tapedb::TapeRecordLength) {
    if (dat.compare(at, 4, std::string(4, '\0')) != 0) continue;  // deleted
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(dat[at + ArtistOffset]));
    artists.push_back(dat.substr(at + ArtistOffset + 1, length));
  }
  return artists;
}

std::string BrowseSession::DatabaseFiles() { return dir_.Read("SONDRIX.DAT") + dir_.Read("SONDRIX.IX"); }

}  // namespace browsetest
