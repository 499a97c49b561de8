// Reads index pages in their disk form, independently of the engine's
// Unpack:
//
//   IndexPage (at p × IndexRecLen + SectionOffset_k of the index file)
//   offset  width            field
//      0      2              ItemCount
//      2      4              Leftmost    0 on a leaf
//      6    n × (KeyLen + 9)  items, packed
//
//   PageItem (KeyLen + 9 bytes)
//      0      4              DataRef
//      4      4              PageRef     0 on a leaf
//      8      1              key length (0 … KeyLen)
//      9    KeyLen           key characters
//
//   A page on the free-page chain holds the next one (or -1) in its first
//   four bytes. All integers are little-endian.
#include "isam/tests/common/tree_checker.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "isam/index_page.h"
#include "isam/key_search.h"
#include "isam/little_endian.h"
#include "isam/page_stack.h"

namespace isam::test {
namespace {

constexpr int ItemsAt = 6;
// Offset of the length byte within an item; the characters start one byte later.
constexpr int KeyAt = 8;

// Keeps the caller's IsamStatus across the checker's own engine calls.
class StatusKept {
 public:
  // A local of this type restores the status on every way out of its scope, so it must be declared
  // before the first engine call.
  StatusKept() : saved_(IsamStatus) {}
  ~StatusKept() { IsamStatus = saved_; }

 private:
  IsamStatusRecord saved_;
};

void WriteDirtyPages(FileblockDescriptor& fb) {
  FlushFileblockPages(fb, false);
  EXPECT_TRUE(IsamStatus.Ok) << "flush before reading pages: " << IsamStatus.Error;
}

std::vector<uint8_t> ReadBytes(FileblockDescriptor& fb, int64_t at, size_t len) {
  std::vector<uint8_t> bytes(len);
  const ssize_t got = ::pread(fb.IndexFile.Handle, bytes.data(), len, at);
  if (got != static_cast<ssize_t>(len)) {
    ADD_FAILURE() << "cannot read " << len << " bytes at " << at << " of the index file";
    bytes.assign(len, 0);
  }
  return bytes;
}

DiskPage DecodePage(const std::vector<uint8_t>& b, int key_len) {
  DiskPage page;
  page.item_count = GetInt16(&b[0]);
  page.leftmost = GetInt32(&b[2]);
  const int stride = key_len + 9;
  const int n = std::clamp<int>(page.item_count, 0, PageSize);
  for (int i = 0; i < n; ++i) {
    const uint8_t* item = &b[static_cast<size_t>(ItemsAt + i * stride)];
    const int len = std::min<int>(item[KeyAt], key_len);
    page.items.push_back(
        DiskItem{GetInt32(item), GetInt32(item + 4),
                 std::string(reinterpret_cast<const char*>(item + KeyAt + 1), static_cast<size_t>(len))});
  }
  return page;
}

DiskPage ReadPageNoFlush(FileblockDescriptor& fb, int k, int32_t p) {
  const KeyDescriptor& kd = fb.Key(k);
  return DecodePage(ReadBytes(fb, PagePosition(fb, k, p), static_cast<size_t>(kd.RecLen)), kd.KeyLen);
}

std::vector<int32_t> ChainNoFlush(FileblockDescriptor& fb, int k) {
  KeyDescriptor& kd = fb.Key(k);
  std::vector<int32_t> chain;
  for (int32_t p = kd.FirstFree; p != -1 && static_cast<int32_t>(chain.size()) <= kd.NumPages();) {
    chain.push_back(p);
    if (p < 1 || p > kd.NumPages()) break;
    const std::vector<uint8_t> link = ReadBytes(fb, PagePosition(fb, k, p), 4);
    p = GetInt32(link.data());
  }
  return chain;
}

// Printable ASCII is shown as it is and other bytes in hex: the key A followed by byte 5, with
// record 7, gives "A\x5"/7.
std::string Show(const Entry& e) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : e.key) {
    if (c >= 0x20 && c < 0x7F) {
      out << c;
    } else {
      out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
  }
  out << "\"/" << e.rec;
  return out.str();
}

// One in-order walk over the tree, noting every violation. The entries
// met in order must ascend strictly: that covers the order within each page
// and against the separators on both sides of every subtree at once.
class Walk {
 public:
  Walk(FileblockDescriptor& fb, int k) : fb_(fb), k_(k), kd_(fb.Key(k)) {}

  void Run() {
    // Root 0 means an empty tree: no page is visited and no entry collected.
    if (kd_.Root != 0) Visit(kd_.Root, 1);
  }
  std::string Violation() const { return violation_.str(); }
  bool Sound() const { return violation_.str().empty(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  const std::set<int32_t>& Pages() const { return pages_; }

  // Returns the stream for the caller to add its text, with a separator if a fault is already
  // there. The walk counts as sound until text has been written.
  std::ostringstream& Fault() {
    if (!Sound()) violation_ << "; ";
    return violation_;
  }

 private:
  // The number is checked for range, repetition and depth before the page is read, so a reference
  // that leads back to an earlier page ends the walk instead of recursing without end.
  void Visit(int32_t p, int depth) {
    if (!Sound()) return;
    if (p < 1 || p > kd_.NumPages()) {
      Fault() << "page " << p << " outside 1 … NumPages " << kd_.NumPages();
      return;
    }
    if (!pages_.insert(p).second) {
      Fault() << "page " << p << " reached twice";
      return;
    }
    if (depth > MaxHeight) {
      Fault() << "page " << p << " at depth " << depth;
      return;
    }
    const DiskPage page = ReadPageNoFlush(fb_, k_, p);
    CheckCount(p, page, depth == 1);
    CheckLinks(p, page, depth);
    // The children are followed only when the page's count and links hold.
    if (!Sound()) return;
    // Key order is the Leftmost subtree first, then each item followed by the subtree of its
    // PageRef.
    if (page.leftmost != 0) Visit(page.leftmost, depth + 1);
    for (size_t i = 0; i < page.items.size(); ++i) {
      CheckEntry(p, i + 1, page.items[i]);
      if (page.items[i].page_ref != 0) Visit(page.items[i].page_ref, depth + 1);
    }
  }

  void CheckCount(int32_t p, const DiskPage& page, bool root) {
    // The root may hold a single item; every other page needs at least Order.
    const int low = root ? 1 : Order;
    if (page.item_count < low || page.item_count > PageSize) {
      Fault() << "page " << p << " holds " << page.item_count << " items";
    }
  }

  void CheckLinks(int32_t p, const DiskPage& page, int depth) {
    const bool leaf = page.leftmost == 0;
    if (leaf) {
      if (leaf_depth_ == 0) leaf_depth_ = depth;
      if (depth != leaf_depth_) {
        Fault() << "leaf " << p << " at depth " << depth << ", another at " << leaf_depth_;
      }
    }
    for (size_t i = 0; i < page.items.size(); ++i) {
      if ((page.items[i].page_ref == 0) != leaf) {
        Fault() << "page " << p << " item " << i + 1 << " PageRef " << page.items[i].page_ref << " with Leftmost "
                << page.leftmost;
      }
    }
  }

  void CheckEntry(int32_t p, size_t i, const DiskItem& item) {
    const Entry e{item.key, item.data_ref};
    if (e.key.size() > kd_.KeyLen) {
      Fault() << "page " << p << " item " << i << " key longer than " << int{kd_.KeyLen};
    }
    if (!entries_.empty() && CompareKeys(entries_.back().key, e.key, entries_.back().rec, e.rec, kd_.AllowDup) >= 0) {
      Fault() << "page " << p << " item " << i << ": " << Show(e) << " after " << Show(entries_.back());
    }
    entries_.push_back(e);
  }

  FileblockDescriptor& fb_;
  int k_;
  KeyDescriptor& kd_;
  std::ostringstream violation_;
  std::vector<Entry> entries_;
  std::set<int32_t> pages_;
  int leaf_depth_ = 0;
};

}  // namespace

DiskPage ReadDiskPage(FileblockDescriptor& fb, int k, int32_t p) {
  StatusKept kept;
  WriteDirtyPages(fb);
  return ReadPageNoFlush(fb, k, p);
}

std::vector<int32_t> FreeChain(FileblockDescriptor& fb, int k) {
  StatusKept kept;
  WriteDirtyPages(fb);
  return ChainNoFlush(fb, k);
}

::testing::AssertionResult TreeIsSound(FileblockDescriptor& fb, int k) {
  StatusKept kept;
  WriteDirtyPages(fb);
  KeyDescriptor& kd = fb.Key(k);
  Walk walk(fb, k);
  walk.Run();
  if (static_cast<int64_t>(walk.Entries().size()) != kd.NumKeys) {
    walk.Fault() << walk.Entries().size() << " entries, NumKeys " << kd.NumKeys;
  }
  const std::vector<int32_t> chain = ChainNoFlush(fb, k);
  if (static_cast<int32_t>(chain.size()) != kd.NumberFree) {
    walk.Fault() << "free chain of " << chain.size() << " pages, NumberFree " << kd.NumberFree;
  }
  std::set<int32_t> all = walk.Pages();
  for (int32_t p : chain) {
    if (!all.insert(p).second) walk.Fault() << "free page " << p << " in use";
  }
  for (int32_t p = 1; p <= kd.NumPages(); ++p) {
    if (!all.count(p)) walk.Fault() << "page " << p << " lost";
  }
  if (walk.Sound()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "index " << k << ": " << walk.Violation();
}

std::vector<Entry> TreeEntries(FileblockDescriptor& fb, int k) {
  StatusKept kept;
  WriteDirtyPages(fb);
  Walk walk(fb, k);
  walk.Run();
  // A fault fails the test without stopping it; the caller then gets the entries met up to that
  // point.
  EXPECT_TRUE(walk.Sound()) << walk.Violation();
  return walk.Entries();
}

}  // namespace isam::test
