// The PageStack: one ring of page buffers shared by every open Fileblock,
// in least-recently-used order. Head is the least recently used buffer (the
// next victim) and Head->Prev() the most recent; Next runs from less to
// more recent.
//
// Each buffer counts 4001 bytes in the notional heap. The buffers, their
// ring links and the lookup table lie in reserved memory that is committed
// only where it is first written: buffers [used, count) have never held a
// page, are still all zero, and the ring walks step over them.
//
// Lookup by (Owner, KeyNumber, PageNumber) goes through an open-addressing
// table allocated with the buffers, so it costs the same for any PageCount
// and gives what a scan of the ring from the most recent end would give.
// The table's slots hold the triples and the links lie in an array of
// their own: finding a page and making it the most recent touch a few
// compact bytes instead of the ends of four scattered 4 KB buffers.
//
// Invariants:
// - every buffer with an Owner is in the table exactly once, under its
//   triple, and no two owned buffers share a triple;
// - unless scattered_ is set, the free buffers are exactly those from Head
//   up to first_owned_ (all of them when first_owned_ is none), so Reorder
//   after a ReturnPage is one move;
// - the never-used buffers are free and lie together in the ring in array
//   order; Head reaches them only through the first, so victims take them
//   in array order, buffers[used] first.
#include "isam/page_stack.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "isam/damage.h"
#include "isam/errors.h"
#include "isam/status.h"
#include "platform/memory.h"

namespace isam {
namespace {

// Table slots number buffers in 24 bits; the notional heap's 1 GiB holds
// far fewer.
constexpr uint64_t MaxPageCount = (1u << 24) - 2;

// Ring links as steps from the array neighbour, so that zeroed memory is a
// ring already: 0 means the buffer just after (next) or just before (prev).
struct RingLink {
  int32_t next_step;
  int32_t prev_step;
};

// Lookup by (Owner, KeyNumber, PageNumber). A slot holds the triple
// itself, so a probe never touches a buffer.
class PageTable {
 public:
  bool Allocate(size_t buffers) {
    size_t capacity = 16;
    while (capacity < 2 * buffers) capacity *= 2;
    slots_ = static_cast<Slot*>(platform::ReserveZeroedMemory(capacity * sizeof(Slot)));
    if (slots_ == nullptr) return false;
    mask_ = capacity - 1;
    return true;
  }
  void Release() {
    if (slots_ != nullptr) platform::ReleaseZeroedMemory(slots_, (mask_ + 1) * sizeof(Slot));
    slots_ = nullptr;
    mask_ = 0;
  }

  // The buffer number holding the page, or -1.
  int32_t Find(const FileblockDescriptor* owner, int k, int32_t page) const {
    for (size_t i = Hash(owner, k, page);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.Empty()) return -1;
      if (slot.Holds(owner, k, page)) return slot.Buffer();
    }
  }

  // Makes the page's home slot writable memory before a probe reads it: a
  // read of never-written memory maps the zero page, and the write that
  // follows would be a copy and a TLB flush on every CPU.
  void PrepareHome(const FileblockDescriptor* owner, int k, int32_t page) {
    __atomic_fetch_or(&slots_[Hash(owner, k, page)].key_and_buffer, 0u, __ATOMIC_RELAXED);
  }

  void Prefetch(const FileblockDescriptor* owner, int k, int32_t page) const {
    __builtin_prefetch(&slots_[Hash(owner, k, page)]);
  }

  void Insert(const FileblockDescriptor* owner, int k, int32_t page, int32_t buffer) {
    size_t i = Hash(owner, k, page);
    while (!slots_[i].Empty()) i = (i + 1) & mask_;
    slots_[i] = Slot{owner, page, (static_cast<uint32_t>(k & 0xFF) << 24) | static_cast<uint32_t>(buffer + 1)};
  }

  // Linear probing's deletion: later entries of the run move back into the
  // hole so that every entry stays reachable from its home slot.
  void Erase(const FileblockDescriptor* owner, int k, int32_t page) {
    size_t hole = Hash(owner, k, page);
    while (!slots_[hole].Holds(owner, k, page)) hole = (hole + 1) & mask_;
    for (size_t i = (hole + 1) & mask_; !slots_[i].Empty(); i = (i + 1) & mask_) {
      const Slot& e = slots_[i];
      size_t home = Hash(e.owner, e.Key(), e.page);
      if (((i - home) & mask_) >= ((i - hole) & mask_)) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole] = Slot{};
  }

 private:
  struct Slot {
    const FileblockDescriptor* owner;
    int32_t page;
    uint32_t key_and_buffer;  // KeyNumber in the top byte, buffer + 1 below; 0: empty

    bool Empty() const { return key_and_buffer == 0; }
    int Key() const { return static_cast<int>(key_and_buffer >> 24); }
    int32_t Buffer() const { return static_cast<int32_t>(key_and_buffer & 0xFFFFFF) - 1; }
    bool Holds(const FileblockDescriptor* o, int k, int32_t p) const {
      return owner == o && page == p && Key() == k && !Empty();
    }
  };

  size_t Hash(const FileblockDescriptor* owner, int k, int32_t page) const {
    uint64_t h = reinterpret_cast<uintptr_t>(owner);
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(page)) << 8) ^ static_cast<uint64_t>(k & 0xFF);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask_;
  }

  Slot* slots_ = nullptr;
  size_t mask_ = 0;
};

struct PageStackState {
  PageBuffer* buffers = nullptr;
  RingLink* links = nullptr;
  int count = 0;
  int used = 0;  // buffers [used, count) have never held a page
  PageBuffer* head = nullptr;
  PageBuffer* first_owned = nullptr;
  bool scattered = false;
  PageTable table;
};

// Constant-initialized and never destroyed by the run time: the engine's
// exit procedure flushes pages after static objects may be gone.
constinit PageStackState stack;

size_t BufferBytes(int count) { return static_cast<size_t>(count) * sizeof(PageBuffer); }
size_t LinkBytes(int count) { return static_cast<size_t>(count) * sizeof(RingLink); }

int32_t Number(const PageBuffer* b) {
  const auto n = static_cast<int32_t>(b - stack.buffers);
  assert(n >= 0 && n < stack.count);  // every link stays inside the array
  return n;
}

bool NeverUsed(const PageBuffer* b) { return Number(b) >= stack.used; }

PageBuffer* NextOf(const PageBuffer* b) {
  const int32_t n = Number(b);
  return stack.buffers + (n + 1 + stack.links[n].next_step);
}
PageBuffer* PrevOf(const PageBuffer* b) {
  const int32_t n = Number(b);
  return stack.buffers + (n - 1 + stack.links[n].prev_step);
}
void SetNext(const PageBuffer* b, const PageBuffer* next) {
  stack.links[Number(b)].next_step = Number(next) - Number(b) - 1;
}
void SetPrev(const PageBuffer* b, const PageBuffer* prev) {
  stack.links[Number(b)].prev_step = Number(prev) - Number(b) + 1;
}

PageBuffer* Cached(const FileblockDescriptor* owner, int k, int32_t page) {
  const int32_t n = stack.table.Find(owner, k, page);
  return n < 0 ? nullptr : stack.buffers + n;
}

// Calls visit(b) once for every buffer that has ever held a page, in ring
// order from Head, taking the next buffer before visit may move b; the
// never-used buffers are free and are stepped over without a touch.
template <class Visit>
void ForEachUsed(Visit visit) {
  auto step_over = [](PageBuffer* b) {
    return b == stack.buffers + stack.used ? NextOf(stack.buffers + (stack.count - 1)) : b;
  };
  if (stack.used == 0) return;
  PageBuffer* b = step_over(stack.head);
  for (int i = 0; i < stack.used; ++i) {
    PageBuffer* next = step_over(NextOf(b));
    if (!visit(b)) return;
    b = next;
  }
}

// The ring is whole around b: its neighbours link back to it.
[[maybe_unused]] bool LinkedAt(const PageBuffer* b) { return PrevOf(NextOf(b)) == b && NextOf(PrevOf(b)) == b; }

void Unlink(PageBuffer* b) {
  assert(LinkedAt(b));
  PageBuffer* prev = PrevOf(b);
  PageBuffer* next = NextOf(b);
  SetNext(prev, next);
  SetPrev(next, prev);
}

void InsertBefore(PageBuffer* at, PageBuffer* b) {
  PageBuffer* before = PrevOf(at);
  SetPrev(b, before);
  SetNext(b, at);
  SetNext(before, b);
  SetPrev(at, b);
  assert(LinkedAt(b) && LinkedAt(at) && LinkedAt(before));
}

void MakeMostRecent(PageBuffer* b) {
  if (b == PrevOf(stack.head)) return;
  if (b == stack.head) {
    stack.head = NextOf(stack.head);
    return;
  }
  Unlink(b);
  InsertBefore(stack.head, b);
  assert(PrevOf(stack.head) == b);
}

// MakeMostRecent of an owned buffer, keeping first_owned_ in step.
void Touch(PageBuffer* b) {
  if (!stack.scattered && b == stack.first_owned && b != PrevOf(stack.head)) {
    stack.first_owned = NextOf(b);
  }
  MakeMostRecent(b);
}

// The victim Head now holds a page: it becomes the most recent.
void Assign(PageBuffer* b, FileblockDescriptor& fb, int k, int32_t page) {
  stack.table.PrepareHome(&fb, k, page);
  b->Owner = &fb;
  b->KeyNumber = static_cast<uint8_t>(k);
  b->PageNumber = page;
  b->Dirty = false;
  // A stale buffer still named after this page (its number came back from
  // the free chain) must never be found or written again.
  if (PageBuffer* stale = Cached(&fb, k, page)) {
    stack.table.Erase(&fb, k, page);
    stale->Owner = nullptr;
    stale->Dirty = false;
    stack.scattered = true;
  }
  stack.table.Insert(&fb, k, page, Number(b));
  if (!stack.scattered && stack.first_owned == nullptr) stack.first_owned = b;
  MakeMostRecent(b);
}

// Frees an owned buffer where it lies.
void Detach(PageBuffer* b) {
  stack.table.Erase(b->Owner, b->KeyNumber, b->PageNumber);
  b->Owner = nullptr;
  b->Dirty = false;
}

// Frees the victim Head before it is reused; after a failed read or
// NewSlot it stays free and the next victim.
void FreeVictim(PageBuffer* b) {
  if (b->Owner == nullptr) return;
  if (!stack.scattered) {
    stack.first_owned = b == PrevOf(stack.head) ? nullptr : NextOf(b);
  }
  Detach(b);
}

// Takes the victim Head for a new page, free: a dirty one is written
// first, and a failed write leaves it holding its page.
PageBuffer* TakeVictim() {
  PageBuffer* victim = stack.head;
  // Free and clean, all zero: reading it before the page lands would cost
  // its memory a second fault (a zero page mapped, then copied).
  if (NeverUsed(victim)) {
    ++stack.used;
    return victim;
  }
  if (victim->Dirty) {
    WritePage(victim, true);
    if (!IsamStatus.Ok) return nullptr;
  }
  FreeVictim(victim);
  return victim;
}

PageBuffer* FirstOwnedFromHead() {
  PageBuffer* owned = nullptr;
  ForEachUsed([&](PageBuffer* b) {
    if (b->Owner != nullptr) owned = b;
    return owned == nullptr;
  });
  return owned;
}

// Free buffers are all alike to the tree code, so their order among
// themselves is free: the never-used ones go to the end of the free run,
// to stay untouched while buffers that have held a page will do. Only the
// run's two ends are relinked.
void PutNeverUsedLast() {
  if (stack.used == 0 || stack.used == stack.count) return;
  PageBuffer* first = stack.buffers + stack.used;
  PageBuffer* last = stack.buffers + (stack.count - 1);
  PageBuffer* end = stack.first_owned != nullptr ? stack.first_owned : stack.head;
  if (NextOf(last) == end) return;
  PageBuffer* before = PrevOf(first);
  PageBuffer* after = NextOf(last);
  if (stack.head == first) stack.head = after;
  if (end == first) return;  // every buffer is free: turning the ring is enough
  SetNext(before, after);
  SetPrev(after, before);
  PageBuffer* end_prev = PrevOf(end);
  SetNext(end_prev, first);
  SetPrev(first, end_prev);
  SetNext(last, end);
  SetPrev(end, last);
}

// Every owned buffer, in ring order from Head, goes to the most recent
// end: the free buffers gather at the least recently used end.
void FullReorder() {
  ForEachUsed([](PageBuffer* b) {
    if (b->Owner != nullptr) MakeMostRecent(b);
    return true;
  });
  stack.first_owned = FirstOwnedFromHead();
  stack.scattered = false;
  PutNeverUsedLast();
}

// Reorder after b was freed: while the free buffers lie together at the
// Head end, the full pass comes down to moving b into that run. It goes to
// its front, ahead of any never-used buffers.
void ReorderAfterFreeing(PageBuffer* b) {
  if (stack.scattered) return FullReorder();
  if (b == stack.first_owned) {
    stack.first_owned = b == PrevOf(stack.head) ? nullptr : NextOf(b);
  }
  if (b == stack.head) return;
  Unlink(b);
  InsertBefore(stack.head, b);
  stack.head = b;
}

// Zeroed links join each buffer to its array neighbours already; only the
// two ends close the ring.
void CloseRing(int count) {
  stack.links[count - 1].next_step = -count;
  stack.links[0].prev_step = count;
}

void ReleaseBuffers(int count) {
  platform::ReleaseZeroedMemory(stack.buffers, BufferBytes(count));
  platform::ReleaseZeroedMemory(stack.links, LinkBytes(count));
  stack.table.Release();
  stack.buffers = nullptr;
  stack.links = nullptr;
}

// Buffers are first used in array order. Those a small collection needs
// stay in plain pages, so its process stays small; a big collection's
// buffers beyond them lie in huge pages, which its random reads across
// hundreds of megabytes need for their address translations.
constexpr size_t SmallCacheBytes = size_t{32} << 20;

// The buffers, their links and the table, all still zero.
bool ReserveBuffers(int count) {
  stack.buffers = static_cast<PageBuffer*>(platform::ReserveZeroedMemory(BufferBytes(count)));
  platform::AllowHugePagesFrom(stack.buffers, BufferBytes(count), SmallCacheBytes);
  stack.links = static_cast<RingLink*>(platform::ReserveZeroedMemory(LinkBytes(count)));
  if (stack.buffers != nullptr && stack.links != nullptr && stack.table.Allocate(static_cast<size_t>(count))) {
    return true;
  }
  ReleaseBuffers(count);
  return false;
}

// Counts out buffers from the notional heap while `keep` bytes stay free.
uint32_t TakeBufferMemory(uint32_t keep) {
  const uint64_t free = std::min(platform::FreeMemory(), platform::LargestFreeBlock());
  if (free < uint64_t{keep}) return 0;
  const uint64_t count = std::min<uint64_t>((free - keep) / PageBufferLen, MaxPageCount);
  if (!platform::TakeMemory(count * PageBufferLen)) return 0;
  return static_cast<uint32_t>(count);
}

}  // namespace

// Built once; a second call keeps the PageStack it finds, whose buffers may
// hold the only copy of changed pages.
uint32_t InitPageStack(uint32_t keep) {
  ClearIsamStatus();
  if (stack.count > 0) return static_cast<uint32_t>(stack.count);
  const uint32_t count = TakeBufferMemory(keep);
  const int n = static_cast<int>(count);
  if (count < MaxHeight || !ReserveBuffers(n)) {
    platform::GiveMemory(uint64_t{count} * PageBufferLen);
    Fail(kPageStackTooSmall);
    return count;
  }
  CloseRing(n);
  stack.head = &stack.buffers[0];
  stack.count = n;
  stack.used = 0;
  stack.first_owned = nullptr;
  stack.scattered = false;
  return count;
}

int PageCount() { return stack.count; }

void ReleasePageStack() {
  platform::GiveMemory(uint64_t(stack.count) * PageBufferLen);
  ReleaseBuffers(stack.count);
  stack.count = 0;
  stack.used = 0;
  stack.head = nullptr;
  stack.first_owned = nullptr;
  stack.scattered = false;
}

PageBuffer* GetPage(FileblockDescriptor& fb, int32_t page, int k, PageCheck read_check) {
  ClearIsamStatus();
  if (PageBuffer* hit = Cached(&fb, k, page)) {
    Touch(hit);
    return hit;
  }
  PageBuffer* b = TakeVictim();
  if (b == nullptr) return nullptr;
  const KeyDescriptor& d = fb.Key(k);
  ReadIsamBlock(fb.IndexFile, PagePosition(fb, k, page), d.RecLen, b->Page.bytes);
  if (!IsamStatus.Ok) return nullptr;
  Unpack(b->Page, d.KeyLen);
  if (read_check != nullptr && !read_check(b->Page, d)) {
    IndexDamaged(fb);
    return nullptr;
  }
  Assign(b, fb, k, page);
  return b;
}

PageBuffer* NewPage(FileblockDescriptor& fb, int k, int32_t& page) {
  ClearIsamStatus();
  PageBuffer* b = TakeVictim();
  if (b == nullptr) return nullptr;
  int32_t p = 0;
  NewSlot(fb, k, p);
  if (!IsamStatus.Ok) return nullptr;
  Assign(b, fb, k, p);
  page = p;
  return b;
}

void ReturnPage(PageBuffer* b) {
  FreeSlot(*b->Owner, b->PageNumber, b->KeyNumber);
  Detach(b);
  ReorderAfterFreeing(b);
}

// Only the used part of the page is written. A page whose write failed is
// unpacked again and stays dirty, so that its change is neither lost nor
// ever served packed.
void WritePage(PageBuffer* b, bool keep_packed) {
  b->Dirty = false;
  FileblockDescriptor& fb = *b->Owner;
  const KeyDescriptor& d = fb.Key(b->KeyNumber);
  const int items = std::clamp<int>(b->Page.ItemCount(), 0, PageSize);
  Pack(b->Page, d.KeyLen);
  bool written = Succeeds([&] {
    WriteIsamBlock(fb.IndexFile, PagePosition(fb, b->KeyNumber, b->PageNumber), UsedPageLen(items, d.KeyLen),
                   b->Page.bytes);
  });
  if (!keep_packed || !written) Unpack(b->Page, d.KeyLen);
  if (!written) b->Dirty = true;
}

void FlushFileblockPages(FileblockDescriptor& fb, bool detach) {
  ClearIsamStatus();
  bool written = true;
  ForEachUsed([&](PageBuffer* b) {
    if (b->Owner != &fb) return true;
    if (b->Dirty) {
      WritePage(b, detach);
      written = IsamStatus.Ok;
      if (!written) return false;
    }
    if (detach) Detach(b);
    return true;
  });
  if (!written) {
    if (detach) stack.scattered = true;
    return;
  }
  if (detach && stack.count > 0) FullReorder();
}

void DiscardFileblockPages(FileblockDescriptor& fb) {
  ForEachUsed([&](PageBuffer* b) {
    if (b->Owner != &fb) return true;
    Detach(b);
    stack.scattered = true;
    return true;
  });
}

bool IsCached(const FileblockDescriptor& fb, int k, int32_t page) { return Cached(&fb, k, page) != nullptr; }

const PageBuffer* PeekPage(const FileblockDescriptor& fb, int k, int32_t page) {
  const PageBuffer* b = Cached(&fb, k, page);
  if (b != nullptr) __builtin_prefetch(&stack.links[Number(b)]);
  return b;
}

void PrefetchPageSlot(const FileblockDescriptor& fb, int k, int32_t page) { stack.table.Prefetch(&fb, k, page); }

PageBuffer* LeastRecentlyUsed() { return stack.head; }

PageBuffer* TakeLeastRecentlyUsed() { return TakeVictim(); }

PageBuffer* PageBuffer::Next() { return NextOf(this); }
PageBuffer* PageBuffer::Prev() { return PrevOf(this); }

}  // namespace isam
