// Key insertion and deletion: AddKey and DeleteKey keep every page but the
// root between 31 (Order) and 62 (PageSize) items.
//
// A full page first passes items to ONE neighbour (the right one when it
// has one, else the left) and splits at the median only when that
// neighbour is full too; the split of the root adds a level. A page that
// drops to 30 items borrows about half of one neighbour's surplus, or
// merges with it into a full page of 62; a root left with no items hands
// its place to its only child (or empties the index).
//
// Buffer references from the PageStack are not pinned: after a recursive
// step, which may have fetched many pages, each page is fetched again by
// number. Within one step at most four pages are in use (a page, its
// parent, one neighbour and a new page), well inside the eight buffers
// the PageStack holds at least.
//
// The steps name pages by one letter, the page number in lower case and
// its buffer in upper case: p the page worked on and q its parent, c a
// child, S a neighbour (s_no its number), N a new page, L a leaf; rp and rc
// are the places of p and c in q (NoPlace for the root), and x the item on
// its way up a level. A change's own key is s, its record number r.
#include <cassert>
#include <climits>
#include <cstring>
#include <string_view>

#include "isam/errors.h"
#include "isam/key_search.h"
#include "isam/page_stack.h"
#include "isam/status.h"

namespace isam {
namespace {

// A page the tree changes holds at most 62 items; it holds none only on
// its way to ReturnPage (a root emptied by a deletion).
void MarkChanged(PageBuffer* b) {
  assert(b->Page.ItemCount() >= 0 && b->Page.ItemCount() <= PageSize);
  MarkDirty(b);
}

// The place of a page in its parent: 0 for the Leftmost child, i for the
// child under item i; the root has none.
constexpr int NoPlace = -1;

// The items that a split, a redistribution, a borrowing or a merge deals
// out again, in key order: the items of one or two neighbouring pages, the
// separator between them, and while inserting the new item. Lives on the
// stack, so no rebalancing allocates.
class ItemRun {
 public:
  // Items first … last of a page (none when last < first); a page's items
  // lie side by side, so they come over in one copy.
  void Add(const PageImage& page, int first, int last) {
    if (last < first) return;
    std::memcpy(items_[count_], page.Item(first), static_cast<size_t>(last - first + 1) * ItemStride);
    count_ += last - first + 1;
  }
  void Add(const PageItem& item) { std::memcpy(items_[count_++], item.bytes, ItemStride); }
  int Count() const { return count_; }

  // left receives items 1 … n−1 and right n+1 … Count(); item n goes up
  // as their new separator, its old PageRef becoming right's Leftmost.
  PageItem Divide(int n, PageImage& left, PageImage& right, int32_t right_page) const {
    PutInto(left, 1, n - 1);
    PutInto(right, n + 1, count_);
    PageItem separator = At(n);
    right.SetLeftmost(separator.PageRef());
    separator.SetPageRef(right_page);
    return separator;
  }
  // All items into one page (a merge).
  void PutAll(PageImage& page) const { PutInto(page, 1, count_); }

 private:
  PageItem At(int i) const {
    PageItem item;
    std::memcpy(item.bytes, items_[i - 1], ItemStride);
    return item;
  }
  // Run items first … last become the page's items 1 ….
  void PutInto(PageImage& page, int first, int last) const {
    const int count = last - first + 1;
    if (count > 0) {
      std::memcpy(page.Item(1), items_[first - 1], static_cast<size_t>(count) * ItemStride);
    }
    page.SetItemCount(count);
  }

  uint8_t items_[2 * PageSize + 2][ItemStride];
  int count_ = 0;
};

// A copy of item i of a page with another PageRef.
PageItem Relinked(const PageImage& page, int i, int32_t page_ref) {
  PageItem item = PageItem::From(page, i);
  item.SetPageRef(page_ref);
  return item;
}

// What one AddKey or DeleteKey works on, kept for its whole recursion.
struct KeyChange {
  KeyChange(FileblockDescriptor& f, int key, std::string_view key_text, int32_t rec_num)
      : fb(f), k(key), kd(f.Key(key)), s(key_text), r(rec_num), hint(HintFor(f, key, key_text)) {}
  FileblockDescriptor& fb;
  int k;
  KeyDescriptor& kd;
  std::string_view s;
  int32_t r;
  const PathHint* hint;
  int level = 0;  // depth of the page being worked on, the root's 0

  // Enters page p at the current level. A page met again on the way down,
  // or a descent deeper than a tree can be, is a damaged index (reported).
  bool Enter(int32_t p) {
    if (level >= MaxHeight || OnPath(p)) return Damaged();
    path[level] = p;
    depth = level + 1;
    return true;
  }
  // Whether p is one of the pages this change has descended through: none
  // of them can also be a neighbour or a free page.
  bool OnPath(int32_t p) const {
    for (int d = 0; d < depth; ++d) {
      if (path[d] == p) return true;
    }
    return false;
  }
  // A page on the free chain is never cached (its buffer is freed when it
  // is released): a head that is cached, or that this change stands on, is
  // a page the tree still uses, and a new page would be laid over it.
  bool FreeHeadInUse() const { return kd.FirstFree != -1 && (OnPath(kd.FirstFree) || IsCached(fb, k, kd.FirstFree)); }
  bool Damaged() {
    IndexDamaged(fb);
    return false;
  }

 private:
  int32_t path[MaxHeight] = {};
  int depth = 0;
};

// The one neighbour a page at place `place` in parent Q deals with: the
// right one when there is one, else the left; and their separator in Q.
struct Neighbour {
  bool right;
  int separator;
  int32_t page;
};

// Whether page p is still the child at `place` of parent Q: a damaged
// index can make a page turn up twice, so a place found before a recursion
// is checked before it is used after it.
bool IsChildAt(const PageImage& q, int place, int32_t p) {
  return place >= 0 && place <= q.ItemCount() && q.Child(place) == p;
}

// Neighbours lie on the same level: both leaves or both inner pages.
bool SameLevel(const PageImage& a, const PageImage& b) { return (a.Leftmost() == 0) == (b.Leftmost() == 0); }

Neighbour NeighbourOf(const PageImage& q, int place) {
  if (place < q.ItemCount()) return Neighbour{true, place + 1, q.PageRef(place + 1)};
  return Neighbour{false, place, q.Child(place - 1)};
}

// ---- AddKey ----------------------------------------------------------

struct Insertion : KeyChange {
  using KeyChange::KeyChange;
  bool inserted = true;   // false once the entry is found already there
  bool grow = false;      // x waits to go into the page one level up
  bool reserved = false;  // the pages every split to come may take are there
  PageItem x;
};

// P's items with x after item `after`.
void AddWithX(ItemRun& run, const PageImage& p, int after, const PageItem& x) {
  run.Add(p, 1, after);
  run.Add(x);
  run.Add(p, after + 1, p.ItemCount());
}

// Passes items of the full page P (number p, at place rp in parent q) with
// x after item `after` to one neighbour. False without an error when that
// neighbour is full as well.
bool Redistribute(Insertion& in, PageBuffer* P, int32_t p, int after, int rp, int32_t q) {
  PageBuffer* Q = FetchTreePage(in.fb, q, in.k);
  if (!Q) return false;
  if (!IsChildAt(Q->Page, rp, p)) return in.Damaged();
  const auto [right, sep, s_no] = NeighbourOf(Q->Page, rp);
  if (in.OnPath(s_no)) return in.Damaged();
  PageBuffer* S = FetchTreePage(in.fb, s_no, in.k);
  if (!S) return false;
  if (!SameLevel(S->Page, P->Page)) return in.Damaged();
  if (S->Page.ItemCount() == PageSize) return false;
  ItemRun run;
  if (right) {
    AddWithX(run, P->Page, after, in.x);
    run.Add(Relinked(Q->Page, sep, S->Page.Leftmost()));
    run.Add(S->Page, 1, S->Page.ItemCount());
    run.Divide(run.Count() / 2 + 1, P->Page, S->Page, s_no).StoreIn(Q->Page, sep);
  } else {
    run.Add(S->Page, 1, S->Page.ItemCount());
    run.Add(Relinked(Q->Page, sep, P->Page.Leftmost()));
    AddWithX(run, P->Page, after, in.x);
    run.Divide((run.Count() + 1) / 2, S->Page, P->Page, p).StoreIn(Q->Page, sep);
  }
  // P was full: both pages now hold more than half of a page.
  assert(P->Page.ItemCount() >= Order && S->Page.ItemCount() >= Order);
  MarkChanged(S);
  MarkChanged(Q);
  return true;
}

// Splits the full page P with x after item `after`: 31 items stay, 31 go
// to a new page, and the median waits in x to go up one level.
void Split(Insertion& in, PageBuffer* P, int after) {
  if (in.FreeHeadInUse()) {
    in.Damaged();
    return;
  }
  // Before the first item moves, room for a split on every level up to
  // here and a new root: one that ran out of room half way would lose the
  // items it had moved.
  if (!in.reserved && !ReservePageSlots(in.fb, in.k, in.level + 2)) return;
  in.reserved = true;
  int32_t n = 0;
  PageBuffer* N = NewPage(in.fb, in.k, n);
  if (!IsamStatus.Ok) return;
  ItemRun run;
  AddWithX(run, P->Page, after, in.x);
  in.x = run.Divide(Order + 1, P->Page, N->Page, n);
  assert(P->Page.ItemCount() == Order && N->Page.ItemCount() == Order);
  MarkChanged(N);
  MarkChanged(P);
}

// Puts x after item `after` of page p (at place rp in parent q). A leaf
// comes with its buffer, P, as nothing has been fetched since its search.
void InsertItem(Insertion& in, int32_t p, int after, int rp, int32_t q, PageBuffer* P) {
  if (!P) P = FetchTreePage(in.fb, p, in.k);
  if (!P) return;
  const int count = P->Page.ItemCount();
  if (after > count) {
    in.Damaged();
    return;
  }
  if (count < PageSize) {
    P->Page.MoveItems(after + 2, after + 1, count);
    in.x.StoreIn(P->Page, after + 1);
    P->Page.SetItemCount(count + 1);
    in.grow = false;
    MarkChanged(P);
    return;
  }
  if (rp != NoPlace) {
    if (Redistribute(in, P, p, after, rp, q)) {
      in.grow = false;
      MarkChanged(P);
      return;
    }
    if (!IsamStatus.Ok) return;
  }
  Split(in, P, after);
}

void Insert(Insertion& in, int32_t p, int rp, int32_t q) {
  if (p == 0) {
    in.x = PageItem::Make(in.r, 0, in.s);
    in.grow = true;
    return;
  }
  if (!in.Enter(p)) return;
  PageBuffer* P = FetchTreePage(in.fb, p, in.k);
  if (!P) return;
  const PageSearch hit = SearchHinted(P->Page, in.hint, in.level, p, in.s, in.r, in.kd.AllowDup);
  if (hit.found) {
    in.inserted = false;
    in.grow = false;
    return;
  }
  const int32_t child = P->Page.Child(hit.smaller);
  ++in.level;
  Insert(in, child, hit.smaller, p);
  --in.level;
  // Below a leaf the recursion fetched nothing, so P is still its buffer.
  if (IsamStatus.Ok && in.grow) InsertItem(in, p, hit.smaller, rp, q, child == 0 ? P : nullptr);
}

// The root split (or the index was empty): x becomes the only item of a
// new root above the old one.
void GrowRoot(Insertion& in) {
  if (in.FreeHeadInUse()) {
    in.Damaged();
    return;
  }
  int32_t root = 0;
  PageBuffer* b = NewPage(in.fb, in.k, root);
  if (!IsamStatus.Ok) return;
  b->Page.SetItemCount(1);
  b->Page.SetLeftmost(in.kd.Root);
  in.x.StoreIn(b->Page, 1);
  MarkChanged(b);
  in.kd.Root = root;
}

// ---- DeleteKey -------------------------------------------------------

struct Deletion : KeyChange {
  using KeyChange::KeyChange;
  bool found = true;       // false once the entry is known to be absent
  bool underflow = false;  // the page just changed holds fewer than 31
};

// Removes item i of a page and notes whether it dropped below Order.
void RemoveItem(Deletion& del, PageImage& page, int i) {
  const int count = page.ItemCount();
  page.MoveItems(i, i + 1, count);
  page.SetItemCount(count - 1);
  del.underflow = count - 1 < Order;
}

// Child c (at place rc in parent q) has dropped below Order: it borrows
// about half of the surplus of its right neighbour (of its left one when
// it is the last child), or merges with a neighbour that has no surplus.
// In a sound tree c holds 30 items here; taking the counts from the pages
// keeps a damaged page from pulling in stale items.
void Fix(Deletion& del, int32_t q, int32_t c, int rc) {
  PageBuffer* Q = FetchTreePage(del.fb, q, del.k);
  if (!Q) return;
  PageBuffer* C = FetchTreePage(del.fb, c, del.k);
  if (!C) return;
  if (!IsChildAt(Q->Page, rc, c)) {
    del.Damaged();
    return;
  }
  const auto [right, sep, s_no] = NeighbourOf(Q->Page, rc);
  if (del.OnPath(s_no)) {
    del.Damaged();
    return;
  }
  PageBuffer* S = FetchTreePage(del.fb, s_no, del.k);
  if (!S) return;
  if (!SameLevel(S->Page, C->Page)) {
    del.Damaged();
    return;
  }
  const int s = S->Page.ItemCount();
  const int borrow = (s - (Order - 1)) / 2;
  // Lower page, separator, upper page.
  PageBuffer* lower = right ? C : S;
  PageBuffer* upper = right ? S : C;
  ItemRun run;
  run.Add(lower->Page, 1, lower->Page.ItemCount());
  run.Add(Relinked(Q->Page, sep, upper->Page.Leftmost()));
  run.Add(upper->Page, 1, upper->Page.ItemCount());
  if (borrow > 0) {
    const int n = right ? C->Page.ItemCount() + 1 + borrow : s - borrow + 1;
    run.Divide(n, lower->Page, upper->Page, right ? s_no : c).StoreIn(Q->Page, sep);
    del.underflow = false;
    MarkChanged(upper);
  } else {
    run.PutAll(lower->Page);
    RemoveItem(del, Q->Page, sep);
  }
  // Marked before the merge gives its page back, so that a failure there
  // cannot leave the changes to these two unmarked.
  MarkChanged(lower);
  MarkChanged(Q);
  if (borrow <= 0) ReturnPage(upper);
}

// The entry found as item m of page p is an inner item: it is replaced by
// the largest entry below Child(m − 1) (page c), taken from a leaf, and
// the pages on the way are mended as the recursion returns.
void ReplaceByPredecessor(Deletion& del, int32_t c, int32_t p, int m) {
  if (!del.Enter(c)) return;
  PageBuffer* L = FetchTreePage(del.fb, c, del.k);
  if (!L) return;
  const int last = L->Page.ItemCount();
  const int32_t next = L->Page.PageRef(last);
  if (next != 0) {
    ++del.level;
    ReplaceByPredecessor(del, next, p, m);
    --del.level;
    if (IsamStatus.Ok && del.underflow) Fix(del, c, next, last);
    return;
  }
  PageBuffer* P = FetchTreePage(del.fb, p, del.k);
  if (!P) return;
  if (m > P->Page.ItemCount()) {
    del.Damaged();
    return;
  }
  L->Page.SetPageRef(last, P->Page.PageRef(m));
  P->Page.CopyItem(m, L->Page, last);
  L->Page.SetItemCount(last - 1);
  del.underflow = last - 1 < Order;
  MarkChanged(P);
  MarkChanged(L);
}

void Delete(Deletion& del, int32_t p) {
  if (p == 0) {
    del.found = false;
    del.underflow = false;
    return;
  }
  if (!del.Enter(p)) return;
  PageBuffer* P = FetchTreePage(del.fb, p, del.k);
  if (!P) return;
  const PageSearch hit = SearchHinted(P->Page, del.hint, del.level, p, del.s, del.r, del.kd.AllowDup);
  const int32_t child = P->Page.Child(hit.smaller);
  if (hit.found && child == 0) {
    RemoveItem(del, P->Page, hit.m);
    MarkChanged(P);
    return;
  }
  ++del.level;
  if (hit.found) {
    ReplaceByPredecessor(del, child, p, hit.m);
  } else {
    Delete(del, child);
  }
  --del.level;
  if (IsamStatus.Ok && del.underflow) Fix(del, p, child, hit.smaller);
}

// After the root's own underflow: a root left with no items gives way to
// its only child, or leaves the index empty.
void ShrinkRoot(Deletion& del) {
  PageBuffer* root = GetPage(del.fb, del.kd.Root, del.k);
  if (!IsamStatus.Ok || root->Page.ItemCount() != 0) return;
  del.kd.Root = root->Page.Leftmost();
  ReturnPage(root);
}

}  // namespace

void AddKey(Fileblock fb, int k, int32_t rec_num, std::string_view key) {
  const std::string_view s = CutKey(key);
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyAdd);
  if (!kd) return;
  if (s.size() > kd->KeyLen) return Fail(kAddKeyTooLong);
  if (kd->NumKeys == INT32_MAX) return IndexDamaged(*fb);  // cannot count one more
  MarkInUse(*fb);
  if (!IsamStatus.Ok) return;
  kd->PosValid = false;
  Insertion in(*fb, k, s, rec_num);
  Insert(in, kd->Root, NoPlace, 0);
  if (!IsamStatus.Ok) return;
  if (in.grow) {
    GrowRoot(in);
    if (!IsamStatus.Ok) return;
  }
  if (in.inserted) {
    ++kd->NumKeys;
    kd->HeaderModified = true;
  }
  IsamStatus.Ok = in.inserted;
  if (!IsamStatus.Ok && IsamStatus.Error == 0) IsamStatus.Error = kDuplicateKey;
}

void DeleteKey(Fileblock fb, int k, int32_t rec_num, std::string_view key) {
  const std::string_view s = CutKey(key);
  ClearIsamStatus();
  KeyDescriptor* kd = IndexForKeyOp(fb, k, kBadKeyDelete);
  if (!kd) return;
  MarkInUse(*fb);
  if (!IsamStatus.Ok) return;
  kd->PosValid = false;
  Deletion del(*fb, k, s, rec_num);
  Delete(del, kd->Root);
  if (!IsamStatus.Ok) return;
  if (del.underflow) {
    ShrinkRoot(del);
    if (!IsamStatus.Ok) return;
  }
  if (del.found) {
    --kd->NumKeys;
    kd->HeaderModified = true;
  }
  IsamStatus.Ok = del.found;
  if (!IsamStatus.Ok && IsamStatus.Error == 0) {
    IsamStatus.Error = kKeyNotFound;
  }
}

}  // namespace isam
