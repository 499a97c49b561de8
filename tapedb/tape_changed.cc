// Whether an edited tape differs from the stored one. Texts compare as
// strings: the bytes after a string's length do not count.
#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

bool SameTracks(const SideTracks& a, const SideTracks& b) {
  for (std::size_t i = 0; i < TracksPerSide; ++i)
    if (!SameText(a[i], b[i])) return false;
  return true;
}

bool SameTape(const TapeRecord& a, const TapeRecord& b) {
  return a.DeletedLink.Get() == b.DeletedLink.Get() && SameText(a.DateRecorded, b.DateRecorded) &&
         SameText(a.NoiseReduction, b.NoiseReduction) && SameText(a.Bias, b.Bias) && SameText(a.Artist, b.Artist) &&
         SameText(a.SideATitle, b.SideATitle) && SameText(a.SideBTitle, b.SideBTitle) &&
         SameTracks(a.SideATracks, b.SideATracks) && SameTracks(a.SideBTracks, b.SideBTracks);
}

}  // namespace

bool TapeChanged(const TapeRecord& new_tape, const TapeRecord& old_tape) {
  return !SameTape(new_tape, old_tape) && !new_tape.Artist.View().empty();
}

}  // namespace tapedb
