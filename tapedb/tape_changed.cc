// Whether an edited tape differs from the stored one. Texts compare as
// strings: the bytes after a string's length do not count.
#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

using records::SameText;

bool SameTracks(const records::SideTracks& a, const records::SideTracks& b) {
  for (std::size_t i = 0; i < records::TracksPerSide; ++i)
    if (!SameText(a[i], b[i])) return false;
  return true;
}

bool SameTape(const records::TapeRecord& a, const records::TapeRecord& b) {
  return a.DeletedLink.Get() == b.DeletedLink.Get() && SameText(a.DateRecorded, b.DateRecorded) &&
         SameText(a.NoiseReduction, b.NoiseReduction) && SameText(a.Bias, b.Bias) &&
         SameText(a.Artist, b.Artist) && SameText(a.SideATitle, b.SideATitle) &&
         SameText(a.SideBTitle, b.SideBTitle) && SameTracks(a.SideATracks, b.SideATracks) &&
         SameTracks(a.SideBTracks, b.SideBTracks);
}

}  // namespace

bool TapeChanged(const records::TapeRecord& new_tape, const records::TapeRecord& old_tape) {
  return !SameTape(new_tape, old_tape) && !new_tape.Artist.View().empty();
}

}  // namespace tapedb
