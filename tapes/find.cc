// find: the tapes whose artist, side titles or tracks hold a text, in either
// case, one line a tape with the tracks that matched.
#include <array>

#include "tapes/commands.h"
#include "tapes/tape_columns.h"

namespace tapes {
namespace {

using tapedb::TapeRecord;

// Code page 437 letters by their lower-case byte: a-z and the accented
// letters that have both cases in the code page.
constexpr std::array<unsigned char, 256> MakeFolding() {
  std::array<unsigned char, 256> fold{};
  for (int b = 0; b < 256; ++b) fold[b] = static_cast<unsigned char>(b);
  for (int b = 'A'; b <= 'Z'; ++b) fold[b] = static_cast<unsigned char>(b - 'A' + 'a');
  constexpr unsigned char Pairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84},
                                        {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4}};
  for (const auto& pair : Pairs) fold[pair[0]] = pair[1];
  return fold;
}
constexpr std::array<unsigned char, 256> Folding = MakeFolding();

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(Folding[static_cast<unsigned char>(c)]);
  return folded;
}

bool Holds(const TapeRecord& tape, std::size_t column, const std::string& folded_text) {
  return Folded(ColumnText(tape, column)).find(folded_text) != std::string::npos;
}

// "Artist | Side A / Side B | date", then the tracks that matched.
std::string FoundLine(const TapeRecord& tape, const std::string& folded_text) {
  std::string line =
      ColumnUtf8(tape, 3) + " | " + ColumnUtf8(tape, 4) + " / " + ColumnUtf8(tape, 5) + " | " + ColumnUtf8(tape, 0);
  std::string tracks;
  for (std::size_t c = HeadColumnCount; c < ColumnCount; ++c) {
    if (!Holds(tape, c, folded_text)) continue;
    tracks += (tracks.empty() ? "" : "; ") + Columns()[c].name + " " + ColumnUtf8(tape, c);
  }
  return tracks.empty() ? line : line + " | " + tracks;
}

bool Matches(const TapeRecord& tape, const std::string& folded_text) {
  for (std::size_t c : {std::size_t{3}, std::size_t{4}, std::size_t{5}})
    if (Holds(tape, c, folded_text)) return true;
  for (std::size_t c = HeadColumnCount; c < ColumnCount; ++c)
    if (Holds(tape, c, folded_text)) return true;
  return false;
}

}  // namespace

int FindTapes(const std::string& text, const DatabaseName& name, const Streams& io) {
  std::string reason;
  const auto cp437 = Utf8ToCodePage(text, reason);
  if (!cp437) {
    io.err << "sondrix-tapes: find: " << reason << ", so no tape can hold the text\n";
    return 1;
  }
  const auto db = CommandDatabase::Open(name, CommandDatabase::Purpose::Read, io.err);
  if (!db) return 1;
  const DatabaseFiles& files = db->Files();
  const std::string folded = Folded(*cp437);
  std::size_t found = 0;
  TapeRecord tape;
  for (int32_t n : TapesInArtistOrder(files)) {
    files.ReadTape(n, tape);
    if (!Matches(tape, folded)) continue;
    io.out << FoundLine(tape, folded) << '\n';
    ++found;
  }
  io.out << std::flush;
  if (!db->Close(io.err)) return 1;
  if (found > 0) return 0;
  io.err << "sondrix-tapes: no tape in " << name.shown << " holds \"" << text << "\"\n";
  return 1;
}

}  // namespace tapes
