// The walk of the search by artist: along one index from its current
// position to the next tape whose artist holds the search text.
#include "tapedb/reporter.h"
#include "tapedb/tape_messages.h"

namespace tapedb {
namespace {

// The artist key is the whole artist, upper-cased as the search compares
// it, so along the artist index the key alone rules a tape out.
static_assert(KeyText::Capacity == TapeKeyLen);

void WriteLookupError(std::string_view what) {
  const int16_t error = isam::IsamStatus.Error;
  WriteLine(what);
  WriteEngineError(error);
}

// False only when the tape behind the key cannot match; along the other
// indexes every tape must be read to tell.
bool KeyMayMatch(int k, std::string_view key, std::string_view search) {
  if (k != ArtistKey) return true;
  return !key.empty() && key.find(search) != std::string_view::npos;
}

}  // namespace

bool FindNextTape(TapeRecord& tape, int k, int32_t& rec_num, std::string& search) {
  // The entry last read, so that NextKey can find its place again should the
  // position have been lost.
  std::string key = TapeKey(tape, k);
  for (;;) {
    isam::NextKey(TapeFileblock, k, rec_num, key);
    if (!isam::IsamStatus.Ok) {
      WriteLookupError("Error getting NextKey");
      return false;
    }
    if (!KeyMayMatch(k, key, search)) continue;
    isam::GetRec(TapeFileblock, rec_num, &tape);
    if (!isam::IsamStatus.Ok) {
      WriteLookupError("Error getting GetRec");
      return false;
    }
    if (TapeMatchesArtist(tape, search)) {
      search = key.substr(0, TapeKeyLen);
      return true;
    }
  }
}

}  // namespace tapedb
