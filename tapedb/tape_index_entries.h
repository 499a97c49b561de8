// Entering and removing a tape's index entries, for the record operations
// and their undo.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>

#include "tapedb/tapedb.h"

namespace tapedb {

// A set of key numbers 1 … TapeKeyCount.
using TapeKeySet = std::bitset<TapeKeyCount + 1>;

// Keys 1 … n; none when n <= 0.
TapeKeySet FirstTapeKeys(int n);

// The keys of one tape (TapeKey 1 … TapeKeyCount), made once for a record
// operation and held without allocating.
class TapeKeyTexts {
 public:
  explicit TapeKeyTexts(const TapeRecord& tape);
  std::string_view operator[](int k) const {
    const auto i = static_cast<size_t>(k - 1);
    return {text_[i].data(), length_[i]};
  }

 private:
  std::array<std::array<char, TapeKeyLen>, TapeKeyCount> text_;
  std::array<uint8_t, TapeKeyCount> length_{};
};

// The entries of a tape (record rec_num) in the indexes of `keys`, for
// isam::PrefetchKeys; `entries` receives them, and their count is returned.
using TapeEntries = std::array<isam::KeyToPrefetch, 2 * TapeKeyCount>;
size_t TapeEntriesOf(const TapeKeyTexts& keys, int32_t rec_num, TapeKeySet which,
                     std::span<isam::KeyToPrefetch> entries);

enum class KeyRemoval { Removed, Absent, Failed };
// DeleteKey of key k of the tape. An empty key that the index does not hold
// is Absent, with the status cleared: the rebuild enters no empty keys, so
// such a tape must still be deletable and correctable.
KeyRemoval RemoveTapeKey(std::string_view key, int32_t rec_num, int k);

// After a failed AddKey or DeleteKey: whether the index may have changed all
// the same. The engine's refusals (entry already there, entry not there)
// change nothing, but a page that cannot be read or written part way through
// a split or merge leaves the entry added or removed.
bool KeyChangeMayHaveHappened();

// Bring the tape's entries for `keys` back in, or take them out, after a
// failed change: an entry already in (or already out) is left so. These run
// only to undo, so any other failure is UndoFailed. An index found damaged
// is left as it is: the next start rebuilds every index.
void AddTapeKeys(const TapeRecord& tape, int32_t rec_num, TapeKeySet keys);
void DeleteTapeKeys(const TapeRecord& tape, int32_t rec_num, TapeKeySet keys);

// An undo step the engine could not make, its failure in IsamStatus: the
// database is marked for the rebuild that the next start makes, which
// brings every live record's keys back, the user is told so, and the
// program ends; the engine's exit procedure closes the Fileblock.
[[noreturn]] void UndoFailed();

}  // namespace tapedb
