// find: the tapes whose artist, side titles or tracks hold a text, in either
// case, one line a tape with the tracks that matched.
#include "tapes/case_fold.h"
#include "tapes/commands.h"
#include "tapes/tape_columns.h"

namespace tapes {
namespace {

using tapedb::TapeRecord;

bool Holds(const TapeRecord& tape, std::size_t column, const std::string& folded_text) {
  return HoldsFolded(ColumnText(tape, column), folded_text);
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
  const auto cp437 = SearchedText(text, reason);
  if (!cp437) {
    io.err << "sondrix-tapes: find: " << reason << ", so no tape can hold the text\n";
    return 1;
  }
  const auto db = CommandDatabase::Open(name, CommandDatabase::Purpose::Read, io.err);
  if (!db) return 1;
  const DatabaseFiles& files = db->Files();
  const std::string folded = CaseFolded(*cp437);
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
