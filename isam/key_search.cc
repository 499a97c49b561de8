// Key order, the search inside a page and down the tree, and the read-only
// index operations that move or read an index's current position.
//
// Position state of an index (in its KeyDescriptor):
//
//   Path[1]      root level: (page number, item index)
//   Path[2] …    one entry per level below, down to Path[Depth]
//   Depth        entries in use; 0 is the reset position (before the first
//                and after the last entry)
//   PosValid     the Path describes the current position
//
// While Depth > 0 the current entry is item Path[Depth].index (at least 1)
// of page Path[Depth].page. On the levels above it, Path[d].index = i says
// that the path went down through Child(i) of that page, so the keys below
// lie between item i and item i + 1.
//
// Pages are fetched through the PageStack exactly where the walk needs
// them, no more often: the stack's least-recently-used order decides which
// page is written back when, and so what the index file holds.
#include "isam/key_search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "isam/errors.h"
#include "isam/page_stack.h"
#include "isam/status.h"

namespace isam {
namespace {

// Adds a level to the path. A tree deeper than the path, or a page met
// twice on the way down (a cycle of page references), is a damaged file.
bool EnterLevel(FileblockDescriptor& fb, KeyDescriptor& kd, int32_t page, int index) {
  bool seen = kd.Depth >= MaxHeight;
  for (int d = 1; d <= kd.Depth && !seen; ++d) seen = kd.Path[d].page == page;
  if (seen) {
    IndexDamaged(fb);
    return false;
  }
  ++kd.Depth;
  kd.Path[kd.Depth] = PathEntry{page, static_cast<uint8_t>(index)};
  return true;
}

void TakeEntry(const PageImage& page, int i, int32_t& rec_num, std::string& key) {
  rec_num = page.DataRef(i);
  key.assign(page.Key(i));
}

// Climbs from the current level while its item is at the edge of its page
// (b, the page fetched last): past the last item going forward, before the
// first going back. Returns the page of the level reached.
PageBuffer* ClimbPastEdge(FileblockDescriptor& fb, int k, KeyDescriptor& kd, PageBuffer* b, bool forward) {
  while (kd.Depth > 1 && kd.Path[kd.Depth].index == (forward ? b->Page.ItemCount() : 0)) {
    --kd.Depth;
    if (!(b = FetchTreePage(fb, kd.Path[kd.Depth].page, k))) return nullptr;
  }
  return b;
}

// Ends a step: Ok on an entry, else the reset position and `none`; the
// position is valid either way.
void SettleStep(KeyDescriptor& kd, int16_t none) {
  IsamStatus.Ok = kd.Depth != 0;
  if (!IsamStatus.Ok) IsamStatus.Error = none;
  kd.PosValid = true;
}

// NextKey from a valid position: the entry after it, or the reset
// position and 10250 past the last entry.
void StepForward(FileblockDescriptor& fb, int k, KeyDescriptor& kd, int32_t& rec_num, std::string& key) {
  kd.PosValid = false;
  PageBuffer* b = nullptr;
  int32_t page = kd.Root;
  if (kd.Depth > 0) {
    if (!(b = FetchTreePage(fb, kd.Path[kd.Depth].page, k))) return;
    page = b->Page.Child(kd.Path[kd.Depth].index);
  }
  // Down to the leftmost leaf below the current entry.
  while (page != 0) {
    if (!EnterLevel(fb, kd, page, 0) || !(b = FetchTreePage(fb, page, k))) {
      return;
    }
    page = b->Page.Leftmost();
  }
  if (kd.Depth > 0) {
    if (!(b = ClimbPastEdge(fb, k, kd, b, true))) return;
    PathEntry& at = kd.Path[kd.Depth];
    if (at.index < b->Page.ItemCount()) {
      ++at.index;
      TakeEntry(b->Page, at.index, rec_num, key);
    } else {
      kd.Depth = 0;
    }
  }
  SettleStep(kd, kNoLargerKey);
}

// PrevKey from a valid position: the entry before it, or the reset
// position and 10260 before the first entry.
void StepBackward(FileblockDescriptor& fb, int k, KeyDescriptor& kd, int32_t& rec_num, std::string& key) {
  kd.PosValid = false;
  PageBuffer* b = nullptr;
  int32_t page = kd.Root;
  if (kd.Depth > 0) {
    if (!(b = FetchTreePage(fb, kd.Path[kd.Depth].page, k))) return;
    PathEntry& at = kd.Path[kd.Depth];
    --at.index;
    page = b->Page.Child(at.index);
  }
  // Down to the rightmost leaf below the item before the current entry.
  while (page != 0) {
    if (!(b = FetchTreePage(fb, page, k))) return;
    const int count = b->Page.ItemCount();
    if (!EnterLevel(fb, kd, page, count)) return;
    page = b->Page.PageRef(count);
  }
  if (kd.Depth > 0) {
    if (!(b = ClimbPastEdge(fb, k, kd, b, false))) return;
    const PathEntry& at = kd.Path[kd.Depth];
    if (at.index > 0) {
      TakeEntry(b->Page, at.index, rec_num, key);
    } else {
      kd.Depth = 0;
    }
  }
  SettleStep(kd, kNoSmallerKey);
}

// FindKey once the key number is known to be good.
void FindEntry(FileblockDescriptor& fb, int k, KeyDescriptor& kd, int32_t& rec_num, std::string& key,
               int16_t direction) {
  if (FindPath(fb, k, CutKey(key), rec_num)) {
    key.resize(CutKey(key).size());  // the stored key
    return;
  }
  if (IsamStatus.Error != 0) return;
  if (direction > 0) {
    ClearIsamStatus();
    StepForward(fb, k, kd, rec_num, key);
  } else if (direction < 0) {
    if (kd.Depth == 0) return Fail(kNoSmallerKey);
    const PathEntry at = kd.Path[kd.Depth];
    PageBuffer* b = FetchTreePage(fb, at.page, k);
    if (!b) {
      kd.PosValid = false;
      return;
    }
    TakeEntry(b->Page, at.index, rec_num, key);
  } else {
    Fail(kNoMatchingEntry);
  }
}

}  // namespace

bool FindPath(FileblockDescriptor& fb, int k, std::string_view s, int32_t& rs) {
  ClearIsamStatus();
  KeyDescriptor& kd = fb.Key(k);
  kd.PosValid = false;
  kd.Depth = 0;
  bool found = false;
  int32_t page = kd.Root;
  while (page != 0 && !found) {
    if (!EnterLevel(fb, kd, page, 0)) return false;
    const PageBuffer* b = FetchTreePage(fb, page, k);
    if (!b) return false;
    // Only a leaf's items are asked for ahead: the inner pages every
    // search passes through stay in the caches, and asking for their items
    // would cost a page's worth of instructions and fetch nothing.
    const PageSearch hit = b->Page.Leftmost() != 0 ? SearchAskedPage(b->Page, s, rs, kd.AllowDup)
                                                   : SearchPage(b->Page, s, rs, kd.AllowDup);
    found = hit.found;
    if (found) {
      rs = b->Page.DataRef(hit.m);
      kd.Path[kd.Depth].index = static_cast<uint8_t>(hit.m);
    } else {
      kd.Path[kd.Depth].index = static_cast<uint8_t>(hit.smaller);
      page = b->Page.Child(hit.smaller);
    }
  }
  // End the path at the largest entry smaller than (s, rs).
  while (kd.Depth > 0 && kd.Path[kd.Depth].index == 0) --kd.Depth;
  kd.PosValid = true;
  IsamStatus.Ok = found;
  return found;
}

PageBuffer* FetchTreePage(FileblockDescriptor& fb, int32_t page, int k) {
  if (page < 1 || page > fb.Key(k).NumPages()) {
    IndexDamaged(fb);
    return nullptr;
  }
  PageBuffer* b = GetPage(fb, page, k, PageIsSound);
  if (!IsamStatus.Ok) return nullptr;
  const int count = b->Page.ItemCount();
  if (count < 1 || count > PageSize) {
    IndexDamaged(fb);
    return nullptr;
  }
  return b;
}

KeyDescriptor* IndexForKeyOp(Fileblock fb, int k, int16_t bad_key) {
  if (fb == nullptr || k < 1 || k > fb->KeyCount) {
    Fail(bad_key);
    return nullptr;
  }
  return &fb->Key(k);
}

void FindKey(Fileblock fb, int k, int32_t& rec_num, std::string& key, int16_t direction) {
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyFind);
  if (kd) FindEntry(*fb, k, *kd, rec_num, key, direction);
}

void SearchKey(Fileblock fb, int k, int32_t& rec_num, std::string& key) {
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeySearch);
  if (!kd) return;
  rec_num = 0;
  // Found only without AllowDup; the key text then stays as given.
  if (FindPath(*fb, k, CutKey(key), rec_num)) return;
  if (IsamStatus.Error == 0) {
    ClearIsamStatus();
    StepForward(*fb, k, *kd, rec_num, key);
  }
  const int16_t e = IsamStatus.Error;
  if (!IsamStatus.Ok && (e == 0 || IsKeySearchRefusal(e))) {
    IsamStatus.Error = kNoKeyAtOrAbove;
  }
}

void NextKey(Fileblock fb, int k, int32_t& rec_num, std::string& key) {
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyNext);
  if (!kd) return;
  if (!kd->PosValid) {
    if (!kd->SeqSearch) return Fail(kSeqNextRefused);
    // Find the place again from the entry the caller last had.
    FindPath(*fb, k, CutKey(key), rec_num);
    if (IsamStatus.Error != 0) return;
    ClearIsamStatus();
  }
  StepForward(*fb, k, *kd, rec_num, key);
}

void PrevKey(Fileblock fb, int k, int32_t& rec_num, std::string& key) {
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyPrev);
  if (!kd) return;
  if (!kd->PosValid) {
    if (!kd->SeqSearch) return Fail(kSeqPrevRefused);
    FindEntry(*fb, k, *kd, rec_num, key, 0);
    if (!IsamStatus.Ok) {
      // The entry is gone: the largest one smaller than it is the answer.
      if (IsamStatus.Error == kNoMatchingEntry) {
        FindEntry(*fb, k, *kd, rec_num, key, -1);
      }
      return;
    }
  }
  StepBackward(*fb, k, *kd, rec_num, key);
}

void ClearKey(Fileblock fb, int k) {
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyClear);
  if (!kd) return;
  kd->Depth = 0;
  kd->PosValid = true;
}

void EnableSeqSearch(Fileblock fb, int k) {
  ClearIsamStatus();
  if (KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyEnableSeq)) {
    kd->SeqSearch = true;
  }
}

void DisableSeqSearch(Fileblock fb, int k) {
  ClearIsamStatus();
  if (KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyDisableSeq)) {
    kd->SeqSearch = false;
  }
}

void SeqSearchEnabled(Fileblock fb, int k, bool& enabled) {
  ClearIsamStatus();
  if (KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeySeqEnabled)) {
    enabled = kd->SeqSearch;
  }
}

// The estimate reads the root and at most one page below it. The root's
// N1 items and the gaps around them make N1 + 1 slices of 48 steps; the
// place on the second level picks the step within a slice. The widths of
// the intermediate values (16 or 32 bits) are those of the stored format's
// engine, so that the browser's scroll bar lands where it always did.
void ApproxKeyPos(Fileblock fb, int k, uint16_t& position, uint16_t scale, std::string_view key, int32_t rec_num) {
  const std::string_view s = CutKey(key);
  ClearIsamStatus();
  if (scale == 0) return Fail(kApproxPosBadScale);
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyApproxPos);
  if (!kd) return;
  if (kd->Root == 0) return Fail(kApproxPosIndexEmpty);
  uint16_t n1 = 0, i1 = 0, c2 = 47, i2 = 0;
  int32_t page = kd->Root;
  for (int level = 1; level <= 2 && page != 0; ++level) {
    const PageBuffer* b = FetchTreePage(*fb, page, k);
    if (!b) return;
    const PageSearch hit = SearchPage(b->Page, s, rec_num, kd->AllowDup);
    const auto count = static_cast<uint16_t>(b->Page.ItemCount());
    const auto at = static_cast<uint16_t>(hit.found ? hit.m : hit.smaller);
    if (level == 1) {
      n1 = count;
      i1 = at;
    } else {
      c2 = count;
      i2 = at;
    }
    if (hit.found) break;
    page = b->Page.Child(hit.smaller);
  }
  const auto total = static_cast<uint16_t>((n1 + 1) * 48);
  uint16_t rel = 1;
  if (i2 != 1 || i1 != 0) {
    // An empty second-level page exists only in a damaged file.
    const uint32_t t = c2 == 0 ? 0 : (uint32_t{i2} * 96) / c2;
    rel = static_cast<uint16_t>(48 * i1 + (t - t / 2));
  }
  const uint32_t at = (uint32_t{rel} * (uint32_t{scale} + 1)) / total;
  position = at > scale ? scale : static_cast<uint16_t>(at);
}

void ApproxKeyAt(Fileblock fb, int k, uint16_t position, uint16_t scale, std::string& key, int32_t& rec_num) {
  ClearIsamStatus();
  if (scale == 0 || position > scale) return Fail(kApproxAtBadScale);
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyApproxAt);
  if (!kd) return;
  if (kd->Root == 0) return Fail(kApproxAtIndexEmpty);
  const PageBuffer* root = FetchTreePage(*fb, kd->Root, k);
  if (!root) return;
  const PageImage& p = root->Page;
  const uint16_t w = p.Leftmost() != 0 ? 47 : 0;
  const auto total = static_cast<uint16_t>((p.ItemCount() + 1) * (w + 1));
  const uint16_t h = total / scale;
  auto x = static_cast<uint16_t>((uint32_t{total} * position) / (uint32_t{scale} + 1) + h - h / 2);
  if (x >= total) x = static_cast<uint16_t>(total - 1);
  const int i1 = x / (w + 1);
  const int i2 = x % (w + 1);
  if (p.Leftmost() == 0 || i2 == 0) {
    if (i1 != 0) return TakeEntry(p, i1, rec_num, key);
    key.clear();
    rec_num = 0;
    return;
  }
  const PageBuffer* child = FetchTreePage(*fb, p.Child(i1), k);
  if (!child) return;
  int j = 2;
  if (i2 != 2 || i1 != 0) {
    const uint32_t t = (static_cast<uint32_t>(i2) * static_cast<uint32_t>(child->Page.ItemCount()) * 2) / w;
    j = static_cast<int>(t - t / 2);
  }
  TakeEntry(child->Page, std::max(j, 1), rec_num, key);
}

}  // namespace isam
