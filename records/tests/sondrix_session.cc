#include "records/tests/sondrix_session.h"

#include <algorithm>
#include <cstring>

#include "tapedb/tapedb.h"
#include "tests/support/tape_database.h"

namespace recordstest {

using testsupport::Options;

void SondrixSession::StartAtMenu(const std::string& term) { ASSERT_TRUE(session_.StartAtMenu(Options().Term(term))); }

::testing::AssertionResult SondrixSession::BackAtMenu() { return session_.AtMenu(); }

void SondrixSession::Choose(char letter) { T().Char(static_cast<char32_t>(letter)); }

void SondrixSession::Quit() { ASSERT_TRUE(session_.Quit()); }

std::string SondrixSession::AfterTheScreen() {
  const std::string out = T().Output();
  const std::string leave = "\033[?1049l";
  const auto at = out.rfind(leave);
  // The placeholder keeps a missing leave sequence apart from a program that wrote nothing after
  // it, which gives an empty string.
  return at == std::string::npos ? "(the screen was not given back)" : out.substr(at + leave.size());
}

void SondrixSession::ExpectTexts(std::initializer_list<ScreenText> texts) {
  for (const ScreenText& t : texts) {
    const auto width = static_cast<int>(std::count_if(t.text.begin(), t.text.end(), [](char ch) {
      // Text takes a width in cells, while size() counts bytes: "╒" is three bytes in UTF-8, but
      // only its first is counted, giving 1. This assumes one cell per code point.
      return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;  // code points, not continuation bytes
    }));
    EXPECT_EQ(T().Text(t.col, t.row, width), t.text) << "at " << t.col << "," << t.row;
  }
}

void SondrixSession::ExpectNothingToPrint() {
  Choose('P');
  ASSERT_TRUE(T().Appears(" Print Error "));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
}

void SondrixSession::WaitForTapeForm() {
  ASSERT_TRUE(T().Appears("CASSETTE TAPE DATABASE"));
  ASSERT_TRUE(T().WaitForQuiet());
}

void SondrixSession::OpenAddForm() {
  Choose('A');
  WaitForTapeForm();
}

// Enter confirms because Ok has the focus when the dialog opens. Nothing is awaited after it, so
// the caller must wait for the screen that follows.
void SondrixSession::Accept() {
  T().Key(testsupport::FKey(2));
  ASSERT_TRUE(T().Appears("finished editing."));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Key(VTERM_KEY_ENTER);
}

std::string SondrixSession::DataRecord(int rec) {
  const std::string dat = dir_.Read("SONDRIX.DAT");
  const std::size_t at = static_cast<std::size_t>(rec) * tapedb::TapeRecordLength;
  if (dat.size() < at + tapedb::TapeRecordLength) return {};
  return dat.substr(at, tapedb::TapeRecordLength);
}

std::int32_t SondrixSession::DataHeaderField(std::size_t offset) {
  const std::string dat = dir_.Read("SONDRIX.DAT");
  std::uint32_t v = 0;
  // Goes from the highest byte down because the file is little-endian: 87 09 00 00 gives 0x987, or
  // 2439. An offset too near the end of the file makes at() throw.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(dat.at(offset + static_cast<std::size_t>(i)));
  return static_cast<std::int32_t>(v);
}

bool SondrixSession::IndexHolds(std::string_view key) {
  // The length in front rules out longer keys that merely begin with this one: "ABBA" is sought as
  // 4 and its letters, while "ABBA GOLD" is stored behind a 9. Artist keys must be passed in upper
  // case, as the index holds them.
  std::string counted(1, static_cast<char>(key.size()));
  counted += key;
  return dir_.Read("SONDRIX.IX").find(counted) != std::string::npos;
}

tapedb::TapeRecord SondrixSession::StoredTape(int rec) {
  tapedb::TapeRecord tape{};
  const std::string bytes = DataRecord(rec);
  if (bytes.size() == sizeof tape) std::memcpy(&tape, bytes.data(), sizeof tape);
  return tape;
}

void SondrixSession::MakeDatabase(const std::vector<tapedb::TapeRecord>& tapes) {
  testsupport::MakeTapeDatabase(dir_, tapes);
}

std::string SondrixSession::DatabaseFiles() { return dir_.Read("SONDRIX.DAT") + dir_.Read("SONDRIX.IX"); }

std::string Bytes(const tapedb::TapeRecord& tape) {
  const auto bytes = tapedb::RecordBytes(tape);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

tapedb::TapeRecord BlankTape() {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  return tape;
}

tapedb::TapeRecord TapeOf(std::string_view artist, std::string_view side_a, std::string_view side_b) {
  tapedb::TapeRecord tape = BlankTape();
  tape.Artist.Set(artist);
  tape.SideATitle.Set(side_a);
  tape.SideBTitle.Set(side_b);
  tape.SideATracks[0].Set(std::string(side_a.substr(0, 20)) + " one");
  tape.SideBTracks[0].Set(std::string(side_b.substr(0, 20)) + " one");
  return tape;
}

}  // namespace recordstest
