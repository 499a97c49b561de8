// What every side must find in a workload, worked out from the tapes alone:
// the order of the walk by artist and the record each lookup returns. The
// floor reads the same records in the same order.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/workload.h"

namespace bench {

struct Expected {
  // Tape numbers in the order of key 1: by artist key byte for byte, equal
  // keys by tape number (which is also the record number and row id).
  std::vector<int32_t> walk_order;
  // Index i: the lowest tape number whose artist key is tape i's.
  std::vector<int32_t> first_of_key;
  uint64_t walk_fold = 0;
  uint64_t lookup_fold = 0;
  // Tapes whose artist key holds UnknownArtist: none, unless the workload
  // changes.
  int32_t search_matches = 0;
};

Expected ExpectedOf(const Workload& workload);

// Folds record numbers in order into one number, so that two sides that
// visited the same records in the same order agree.
inline uint64_t Fold(uint64_t folded, int32_t rec_num) { return folded * 1000003u + static_cast<uint32_t>(rec_num); }

}  // namespace bench
