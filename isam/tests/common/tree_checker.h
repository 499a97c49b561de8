// The one invariant checker of an index's B-tree, shared by every test that
// changes keys, and plain readers of the pages as the index file holds them.
//
// Everything here reads straight from the index file, decoding the disk
// form itself, after writing the Fileblock's dirty pages with
// FlushFileblockPages (without detaching them, so the cache keeps its
// pages and their order). The header fields come from the in-memory
// descriptor, which is their truth while the Fileblock is open. A check
// therefore also proves that what reached the file is right. IsamStatus is
// left as the checker found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isam/descriptors.h"

namespace isam::test {

struct DiskItem {
  int32_t data_ref = 0;
  int32_t page_ref = 0;
  std::string key;
};

struct DiskPage {
  int16_t item_count = 0;
  int32_t leftmost = 0;
  std::vector<DiskItem> items;  // item i is items[i - 1]
};

// Page p of index k as the file holds it (dirty pages are written first).
DiskPage ReadDiskPage(FileblockDescriptor& fb, int k, int32_t p);

// The free-page chain of index k from FirstFree, as the file links it
// (stops after NumPages + 1 links, so a cycle shows as a long chain).
std::vector<int32_t> FreeChain(FileblockDescriptor& fb, int k);

// Every invariant of index k: 31 to 62 items on each page but the root
// (1 to 62), items ascending within a page and lying between the
// separators above it, keys no longer than KeyLen, all leaves at one depth
// of at most MaxHeight, Leftmost and every PageRef 0 exactly on leaves,
// each page reached once, NumKeys equal to the entries, Root 0 exactly when
// empty, and a free-page chain NumberFree long, disjoint from the tree,
// that together with the tree holds every page 1 … NumPages.
::testing::AssertionResult TreeIsSound(FileblockDescriptor& fb, int k);

// The entries of index k in key order, read like TreeIsSound reads them.
struct Entry {
  std::string key;
  int32_t rec = 0;
  bool operator==(const Entry&) const = default;
};
std::vector<Entry> TreeEntries(FileblockDescriptor& fb, int k);

}  // namespace isam::test
