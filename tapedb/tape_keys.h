// Entering and removing a tape's index entries, for the record operations
// and their undo.
#pragma once

#include <bitset>
#include <cstdint>

#include "tapedb/tapedb.h"

namespace tapedb {

// A set of key numbers 1 … TapeKeyCount.
using TapeKeySet = std::bitset<TapeKeyCount + 1>;

// Keys 1 … n; none when n <= 0.
TapeKeySet FirstTapeKeys(int n);

// Asks the caches for the index pages that adding or removing the tape's
// entries for `keys` will visit (see isam::PrefetchKeys); changes nothing.
void PrefetchTapeKeys(const records::TapeRecord& tape, int32_t rec_num, TapeKeySet keys);

enum class KeyRemoval { Removed, Absent, Failed };
// DeleteKey of key k of the tape. An empty key that the index does not hold
// is Absent, with the status cleared: the rebuild enters no empty keys, so
// such a tape must still be deletable and correctable.
KeyRemoval RemoveTapeKey(const records::TapeRecord& tape, int32_t rec_num, int k);

// After a failed AddKey or DeleteKey: whether the index may have changed all
// the same. The engine's refusals (entry already there, entry not there)
// change nothing, but a page that cannot be read or written part way through
// a split or merge leaves the entry added or removed.
bool KeyChangeMayHaveHappened();

// Bring the tape's entries for `keys` back in, or take them out, after a
// failed change: an entry already in (or already out) is left so. These run
// only to undo, so any other failure ends the program at once, writing
// nothing; the engine's exit procedure closes the Fileblock. An index found
// damaged is left as it is: the next start rebuilds every index.
void AddTapeKeys(const records::TapeRecord& tape, int32_t rec_num, TapeKeySet keys);
void DeleteTapeKeys(const records::TapeRecord& tape, int32_t rec_num, TapeKeySet keys);

}  // namespace tapedb
