// Key order, the search inside a page and the descent that finds a path.
// Internal to the engine; shared by the key search and key update code.
#pragma once

#include <cstdint>
#include <string_view>

#include "isam/damage.h"
#include "isam/descriptors.h"
#include "isam/index_page.h"

namespace isam {

// -1, 0 or +1: bytes, then length, then (with AllowDup) record numbers.
int CompareKeys(std::string_view a, std::string_view b, int32_t ra,
                int32_t rb, bool allow_dup);

// Binary search of (s, rs) in a page. found: item m equals it. Otherwise
// `smaller` (0 … ItemCount) items are smaller and the search goes on in
// Child(smaller).
struct PageSearch {
  bool found = false;
  int m = 0;
  int smaller = 0;
};
PageSearch SearchPage(const PageImage& page, std::string_view s, int32_t rs,
                      bool allow_dup);
// Asks for the cache lines of the page's first `count` items (at most 62)
// at once, so that the misses of a search to come overlap.
void PrefetchItems(const PageImage& page, int count);

// Keys are cut to 55 characters before any use.
inline std::string_view CutKey(std::string_view s) {
  return s.substr(0, s.size() < MaxKeyLen ? s.size() : MaxKeyLen);
}

// Descends index k to (s, rs), leaving the position there (or at the
// largest smaller entry). Returns found; rs receives the found DataRef.
bool FindPath(FileblockDescriptor& fb, int k, std::string_view s,
              int32_t& rs);

// The index k of fb for a key operation, or nullptr after Ok false with
// bad_key when fb is empty or k lies outside 1 … KeyCount.
KeyDescriptor* IndexForKeyOp(Fileblock fb, int k, int16_t bad_key);

// GetPage of a page that is part of index k's tree, or nullptr when the
// fetch failed, or when the page number lies outside the index's pages or
// the page holds no items (Ok false with DamagedIndexError, see
// isam/damage.h).
struct PageBuffer;
PageBuffer* FetchTreePage(FileblockDescriptor& fb, int32_t page, int k);

}  // namespace isam
