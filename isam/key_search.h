// Key order, the search inside a page and the descent that finds a path.
// Internal to the engine; shared by the key search and key update code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "isam/damage.h"
#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/index_page.h"

namespace isam {

// Unsigned byte order of n bytes (memcmp's sign, as -1, 0 or +1), inline:
// a key is a few dozen bytes, compared a word at a time as big-endian
// numbers. The last word may overlap the one before, whose bytes are
// already known equal.
inline int CompareBytes(const char* a, const char* b, size_t n) {
  auto word8 = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return __builtin_bswap64(w);
  };
  auto word4 = [](const char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return __builtin_bswap32(w);
  };
  auto order = [](auto x, auto y) { return x < y ? -1 : 1; };
  if (n >= 8) {
    for (size_t i = 0;; i += 8) {
      if (i > n - 8) i = n - 8;
      const uint64_t x = word8(a + i), y = word8(b + i);
      if (x != y) return order(x, y);
      if (i == n - 8) return 0;
    }
  }
  if (n >= 4) {
    uint32_t x = word4(a), y = word4(b);
    if (x == y) x = word4(a + n - 4), y = word4(b + n - 4);
    return x == y ? 0 : order(x, y);
  }
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y) return order(x, y);
  }
  return 0;
}

// -1, 0 or +1: bytes, then length, then (with AllowDup) record numbers.
inline int CompareKeys(std::string_view a, std::string_view b, int32_t ra, int32_t rb, bool allow_dup) {
  if (const int c = CompareBytes(a.data(), b.data(), std::min(a.size(), b.size())); c != 0) return c;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Record numbers are compared as numbers: their difference could
  // overflow 32 bits and make the order inconsistent.
  if (!allow_dup || ra == rb) return 0;
  return ra < rb ? -1 : 1;
}

// Asks for the cache lines of the page's first `count` items (at most 62)
// at once, so that the misses of a search to come overlap instead of
// following one another down its steps.
inline void PrefetchItems(const PageImage& page, int count) {
  // Unrolled: a line costs about one instruction instead of a loop's
  // round of five.
  const int n = std::min(count, PageSize);
  const uint8_t* first = page.Item(1) + KeyAt;
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) __builtin_prefetch(first + i * ItemStride);
}

// Binary search of (s, rs) in a page. found: item m equals it. Otherwise
// `smaller` (0 … ItemCount) items are smaller and the search goes on in
// Child(smaller).
struct PageSearch {
  bool found = false;
  int m = 0;
  int smaller = 0;
};
// Inline: every step of every descent runs it, and its result then stays
// in registers. This one leaves asking for the items to the caller.
inline PageSearch SearchAskedPage(const PageImage& page, std::string_view s, int32_t rs, bool allow_dup) {
  // An empty page (never part of a sound tree) has nothing to compare
  // with, so the loop runs only while L ≤ R.
  int left = 1;
  int right = page.ItemCount();
  int m = 0;
  while (left <= right) {
    m = (left + right) / 2;
    const int c = CompareKeys(s, page.Key(m), rs, page.DataRef(m), allow_dup);
    if (c <= 0) right = m - 1;
    if (c >= 0) left = m + 1;
  }
  if (left - right > 1) return PageSearch{true, m, right};
  return PageSearch{false, 0, right};
}

inline PageSearch SearchPage(const PageImage& page, std::string_view s, int32_t rs, bool allow_dup) {
  PrefetchItems(page, page.ItemCount());
  return SearchAskedPage(page, s, rs, allow_dup);
}

// Where PrefetchKeys found an entry in the inner pages of its path: a key
// change that follows takes each position from here once two comparisons
// (one for a hit) have shown it to be the one its own search would find,
// so a page's search is not done twice. A hint is only ever a guess: a
// position that does not check out, or a page not on the hinted path,
// is searched as usual.
struct PathHint {
  const FileblockDescriptor* fb = nullptr;
  int k = 0;
  uint8_t key_len = 0;
  char key[MaxKeyLen] = {};
  int levels = 0;  // inner pages whose position is known
  int32_t page[MaxHeight] = {};
  PageSearch at[MaxHeight] = {};
  int32_t asked_leaf = 0;  // the leaf whose items were asked for, or 0
};

// The hint PrefetchKeys left for the entry with this key in index k of fb,
// or nullptr.
const PathHint* HintFor(const FileblockDescriptor& fb, int k, std::string_view s);

// SearchPage of page p, the page at `level` of a descent, taking the hint's
// position there when it checks out.
inline PageSearch SearchHinted(const PageImage& page, const PathHint* hint, int level, int32_t p, std::string_view s,
                               int32_t rs, bool allow_dup) {
  if (hint != nullptr && level < hint->levels && hint->page[level] == p) {
    const PageSearch at = hint->at[level];
    const int count = page.ItemCount();
    auto compare = [&](int i) { return CompareKeys(s, page.Key(i), rs, page.DataRef(i), allow_dup); };
    if (at.found) {
      if (at.m >= 1 && at.m <= count && compare(at.m) == 0) return PageSearch{true, at.m, at.m - 1};
    } else if (at.smaller >= 0 && at.smaller <= count && (at.smaller == 0 || compare(at.smaller) > 0) &&
               (at.smaller == count || compare(at.smaller + 1) < 0)) {
      return at;
    }
  }
  // Only a leaf's items are asked for, and not when the descent asked for
  // them already. Inner pages are few and every change passes through
  // them, so they stay in the caches; asking for their items would cost a
  // page's worth of instructions and fetch nothing.
  if (page.Leftmost() != 0 || (hint != nullptr && hint->asked_leaf == p)) {
    return SearchAskedPage(page, s, rs, allow_dup);
  }
  return SearchPage(page, s, rs, allow_dup);
}

// Keys are cut to 55 characters before any use.
inline std::string_view CutKey(std::string_view s) { return s.substr(0, s.size() < MaxKeyLen ? s.size() : MaxKeyLen); }

// Descends index k to (s, rs), leaving the position there (or at the
// largest smaller entry). Returns found; rs receives the found DataRef.
bool FindPath(FileblockDescriptor& fb, int k, std::string_view s, int32_t& rs);

// The index k of fb for a key operation, or nullptr after Ok false with
// bad_key when fb is empty or k lies outside 1 … KeyCount.
KeyDescriptor* IndexForKeyOp(Fileblock fb, int k, int16_t bad_key);

// GetPage of a page that is part of index k's tree, or nullptr when the
// fetch failed, or when the page number lies outside the index's pages or
// the page holds no items (Ok false with kDamagedIndex, see
// isam/damage.h).
struct PageBuffer;
PageBuffer* FetchTreePage(FileblockDescriptor& fb, int32_t page, int k);

}  // namespace isam
