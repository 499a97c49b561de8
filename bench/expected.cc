/*
 * Works out what a correct side must report by sorting the artist keys with their tape numbers,
 * walking them once, then replaying the lookups against the result.
 */
#include "bench/expected.h"

#include <algorithm>
#include <string>
#include <utility>

namespace bench {

Expected ExpectedOf(const Workload& workload) {
  const int32_t n = workload.TapeCount();
  std::vector<std::pair<std::string, int32_t>> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) keys.emplace_back(workload.ArtistKey(i), i);
  // std::string compares as unsigned bytes, as the engine and SQLite's
  // BINARY collation do.
  std::ranges::sort(keys);

  Expected expected;
  expected.walk_order.reserve(static_cast<size_t>(n));
  // Tape numbers start at 1 and index this directly, hence the extra slot.
  expected.first_of_key.assign(static_cast<size_t>(n) + 1, 0);
  int32_t first = 0;
  for (size_t at = 0; at < keys.size(); ++at) {
    // Equal keys sort by tape number, so a run's first entry has the lowest: tapes 3 and 8 sharing
    // a key both get 3.
    if (at == 0 || keys[at].first != keys[at - 1].first) first = keys[at].second;
    expected.walk_order.push_back(keys[at].second);
    expected.first_of_key[static_cast<size_t>(keys[at].second)] = first;
    expected.walk_fold = Fold(expected.walk_fold, keys[at].second);
    if (keys[at].first.find(UnknownArtist) != std::string::npos) ++expected.search_matches;
  }
  for (int32_t q = 0; q < n; ++q) {
    const int32_t target = workload.LookupTarget(q);
    expected.lookup_fold = Fold(expected.lookup_fold, expected.first_of_key[static_cast<size_t>(target)]);
  }
  return expected;
}

}  // namespace bench
