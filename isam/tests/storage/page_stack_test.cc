#include <cerrno>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "isam/index_page.h"
#include "isam/page_stack.h"
#include "isam/tests/common/engine_fixture.h"
#include "platform/iofault.h"
#include "platform/memory.h"

namespace isam {
namespace {

using platform::IoEvent;
using platform::IoOp;
using test::FileBytes;
using test::HandMadeFileblock;
using test::InitPageStackOf;

constexpr int kKeyLen = 10;

std::string KeyOf(int32_t page) { return "page" + std::to_string(page); }

// Writes pages 1 … count of index k to the file, each with two items whose
// DataRefs and keys name the page, as an index would hold them.
void Populate(FileblockDescriptor& fb, int k, int32_t count) {
  const int32_t records = std::max(count, fb.IndexRecsAllocated);
  ExtendIsamFile(fb.IndexFile, fb.IndexRecLen, int64_t{records} * fb.IndexRecLen);
  fb.IndexRecsAllocated = records;
  KeyDescriptor& d = fb.Key(k);
  d.NumPages() = count;
  for (int32_t p = 1; p <= count; ++p) {
    PageImage page;
    page.SetItemCount(2);
    for (int i = 1; i <= 2; ++i) {
      page.SetDataRef(i, p * 10 + i);
      page.SetKey(i, KeyOf(p));
    }
    Pack(page, d.KeyLen);
    WriteIsamBlock(fb.IndexFile, PagePosition(fb, k, p), d.PageLen(), page.bytes);
  }
  ASSERT_TRUE(IsamStatus.Ok);
}

class PageStackTest : public test::EngineTest {
 protected:
  static uint32_t Reads(const std::string& name) { return platform::IoCount(name, IoOp::Read); }
  static std::vector<IoEvent> Writes(const std::string& name) {
    std::vector<IoEvent> writes;
    for (const IoEvent& e : platform::IoEvents(name)) {
      if (e.op == IoOp::Write) writes.push_back(e);
    }
    return writes;
  }
};

TEST_F(PageStackTest, NeedsAtLeastMaxHeightBuffers) {
  // A buffer costs 4001 bytes of the notional free memory. This is exactly enough for the minimum
  // of 8, and releasing the stack must give all of it back.
  platform::SetFreeMemoryForTests(8 * 4001);
  EXPECT_EQ(InitPageStack(0), 8);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(PageCount(), 8);
  EXPECT_EQ(platform::FreeMemory(), 0u);
  ReleasePageStack();
  EXPECT_EQ(platform::FreeMemory(), 8u * 4001);

  // One byte less leaves room for only 7 buffers. The call returns that number but reports an
  // error and builds nothing.
  platform::SetFreeMemoryForTests(8 * 4001 - 1);
  EXPECT_EQ(InitPageStack(0), 7);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10000);
  EXPECT_EQ(PageCount(), 0);
  EXPECT_EQ(platform::FreeMemory(), 8u * 4001 - 1);  // nothing kept
}

TEST_F(PageStackTest, KeepsTheRequestedBytesFree) {
  // After the 100000 bytes to keep free, 44010 remain: 10 buffers take 40010, and the other 4000
  // are one byte short of an eleventh.
  platform::SetFreeMemoryForTests(100000 + 10 * 4001 + 4000);
  EXPECT_EQ(InitPageStack(100000), 10);
  EXPECT_EQ(platform::FreeMemory(), 100000u + 4000);
  // Built once: a second call keeps what the first built.
  platform::SetFreeMemoryForTests(1 << 20);
  // The free memory would now allow 262 buffers, yet the count stays at 10.
  EXPECT_EQ(InitPageStack(0), 10);
  EXPECT_TRUE(IsamStatus.Ok);
}

// Resident bytes of this process (VmRSS of /proc/self/status).
int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    // The stream is read word by word, so the number follows its label directly. The kernel gives
    // it in units of 1024 bytes.
    if (name == "VmRSS:") {
      int64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  ADD_FAILURE() << "no VmRSS";
  return 0;
}

TEST_F(PageStackTest, OnlyBuffersThatHeldAPageTakeMemory) {
  // Measured before the stack is built, so that memory touched while linking 50000 buffers counts
  // too.
  const int64_t before = ResidentBytes();
  ASSERT_EQ(InitPageStackOf(50000), 50000u);  // 200 MB of buffers
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 30);
  for (int32_t p = 1; p <= 30; ++p) MarkDirty(GetPage(*fb, p, 1));
  FlushFileblockPages(*fb, true);
  // Fetching the pages again after the flush must reuse the same few buffers and not touch thirty
  // others.
  for (int32_t p = 1; p <= 30; ++p) ASSERT_NE(GetPage(*fb, p, 1), nullptr);
  DiscardFileblockPages(*fb);
  EXPECT_TRUE(IsamStatus.Ok);
  // Thirty pages need about 120 KB. The limit of 16 MiB leaves room for bookkeeping but is far
  // below the 200 MB that touching all buffers would take.
  EXPECT_LT(ResidentBytes() - before, int64_t{16} << 20);
}

// Free buffers are alike, so those that held a page serve again before
// any never used: a process that closes and opens its files stays small.
TEST_F(PageStackTest, BuffersThatHeldAPageServeBeforeNeverUsedOnes) {
  InitPageStackOf(64);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 20);
  std::set<PageBuffer*> used;
  for (int32_t p = 1; p <= 10; ++p) used.insert(GetPage(*fb, p, 1));
  FlushFileblockPages(*fb, true);
  // All 64 buffers are free now, 54 of them never used. Each of the ten new pages must still land
  // in one of the ten known buffers.
  for (int32_t p = 11; p <= 20; ++p) EXPECT_EQ(used.count(GetPage(*fb, p, 1)), 1u) << p;
  PageBuffer* returned = GetPage(*fb, 15, 1);
  ReturnPage(returned);
  EXPECT_EQ(LeastRecentlyUsed(), returned);
  EXPECT_TRUE(IsamStatus.Ok);
}

// Half of a 1 GiB notional heap is over 130 000 buffers.
TEST_F(PageStackTest, CountsBeyondSixteenBits) {
  // The count lies above 65535, so a 16-bit counter or link would wrap.
  EXPECT_EQ(InitPageStackOf(140000), 140000u);
  EXPECT_EQ(PageCount(), 140000);
  EXPECT_TRUE(IsamStatus.Ok);
}

TEST_F(PageStackTest, AllBuffersStartFree) {
  InitPageStackOf(8);
  PageBuffer* b = LeastRecentlyUsed();
  // Eight steps along Next must lead back to the start, which shows that the ring is closed and
  // has exactly 8 buffers.
  for (int i = 0; i < 8; ++i, b = b->Next()) {
    EXPECT_EQ(b->Owner, nullptr);
    EXPECT_FALSE(b->Dirty);
    EXPECT_EQ(b->Next()->Prev(), b);
  }
  EXPECT_EQ(b, LeastRecentlyUsed());
}

TEST_F(PageStackTest, FetchingAPageTwiceReadsItOnce) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 3);
  test::WatchIo();
  PageBuffer* b = GetPage(*fb, 2, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Page.ItemCount(), 2);
  // Item 1 has the same offset in both layouts, so only item 2 shows the unpacking: it lies at 25
  // on disk and at 70 in memory.
  EXPECT_EQ(b->Page.Key(2), KeyOf(2));  // unpacked
  EXPECT_EQ(b->Page.DataRef(2), 22);
  EXPECT_EQ(GetPage(*fb, 2, 1), b);
  EXPECT_EQ(Reads("T.IX"), 1u);
  std::vector<IoEvent> events = platform::IoEvents("T.IX");
  EXPECT_EQ(events.back().bytes, static_cast<uint32_t>(PageLenFor(kKeyLen)));
  // Page 2 lies in record 2, and index 1 starts at offset 0 of the record.
  EXPECT_EQ(events.back().position, 2 * fb->IndexRecLen);
}

TEST_F(PageStackTest, TheLeastRecentlyUsedPageIsEvicted) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 9);
  test::WatchIo();
  // These eight misses fill the ring in the order 1 to 8, so page 1 is next to go until it is
  // fetched again.
  for (int32_t p = 1; p <= 8; ++p) GetPage(*fb, p, 1);
  GetPage(*fb, 1, 1);  // now most recent: page 2 is the victim
  GetPage(*fb, 9, 1);
  EXPECT_EQ(Reads("T.IX"), 9u);
  GetPage(*fb, 1, 1);
  EXPECT_EQ(Reads("T.IX"), 9u);
  // Page 2 was evicted for page 9, so this is the tenth read. Had page 1 gone instead, the count
  // would have risen one fetch earlier.
  GetPage(*fb, 2, 1);
  EXPECT_EQ(Reads("T.IX"), 10u);
}

TEST_F(PageStackTest, ADirtyVictimIsWrittenOnceWithOnlyItsUsedBytes) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}, {kKeyLen, 0}});
  Populate(*fb, 2, 9);
  PageBuffer* b = GetPage(*fb, 1, 2);
  b->Page.SetItemCount(3);
  b->Page.SetDataRef(3, 777);
  b->Page.SetKey(3, "third");
  MarkDirty(b);
  test::WatchIo();
  // Pages 2 to 8 take the seven free buffers, and page 9 then evicts page 1, the only dirty one.
  for (int32_t p = 2; p <= 9; ++p) GetPage(*fb, p, 2);
  std::vector<IoEvent> writes = Writes("T.IX");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes, 63u);  // 6 + 3 × (10 + 9)
  // The position is one record for page 1 plus the start of index 2's section.
  EXPECT_EQ(writes[0].position, fb->IndexRecLen + fb->Key(2).SectionOffset);
  // Written before the new page is read into the buffer.
  std::vector<IoEvent> events = platform::IoEvents("T.IX");
  EXPECT_EQ(events[events.size() - 3].op, IoOp::Write);

  const std::string bytes = FileBytes("T.IX");
  const size_t at = static_cast<size_t>(writes[0].position);
  EXPECT_EQ(bytes[at], 3);
  // Packed item 3 starts at 6 + 2 * 19 = 44. Its key follows 8 bytes later as the length 5 and the
  // letters.
  EXPECT_EQ(test::Int32At(bytes, at + 6 + 2 * 19), 777);
  EXPECT_EQ(bytes.substr(at + 6 + 2 * 19 + 8, 6), std::string("\x05third", 6));
  // Bytes after the used part are the slot's old ones.
  EXPECT_EQ(bytes[at + 63], 0);

  PageBuffer* again = GetPage(*fb, 1, 2);
  EXPECT_EQ(again->Page.ItemCount(), 3);
  EXPECT_EQ(again->Page.Key(3), "third");
  EXPECT_FALSE(again->Dirty);
}

TEST_F(PageStackTest, AReturnedPageFreesTheNextVictim) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 10);
  for (int32_t p = 1; p <= 8; ++p) GetPage(*fb, p, 1);
  // Fetching 5 and then 6 makes the order 1 2 3 4 7 8 5 6. Returning 5 takes it out of the middle
  // and puts it in front.
  PageBuffer* five = GetPage(*fb, 5, 1);
  GetPage(*fb, 6, 1);
  ReturnPage(five);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(five->Owner, nullptr);
  EXPECT_EQ(LeastRecentlyUsed(), five);
  EXPECT_EQ(fb->Key(1).FirstFree, 5);
  EXPECT_EQ(fb->Key(1).NumberFree, 1);
  // The owned buffers keep their order behind it: 1 2 3 4 7 8 6.
  std::vector<int32_t> order;
  for (PageBuffer* b = five->Next(); b != five; b = b->Next()) {
    order.push_back(b->PageNumber);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 7, 8, 6}));
  test::WatchIo();
  // Page 9 takes the free buffer, so page 1 is still cached and the fetch after it costs no read.
  EXPECT_EQ(GetPage(*fb, 9, 1), five);
  EXPECT_EQ(GetPage(*fb, 1, 1)->PageNumber, 1);
  EXPECT_EQ(Reads("T.IX"), 1u);
}

TEST_F(PageStackTest, NewPageReadsNothingAndTakesASlot) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  test::WatchIo();
  int32_t page = 0;
  PageBuffer* b = NewPage(*fb, 1, page);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(b->Owner, fb.get());
  EXPECT_EQ(b->PageNumber, 1);
  EXPECT_EQ(b->KeyNumber, 1);
  // A new page starts clean, so whoever fills it must call MarkDirty or the contents are not
  // written.
  EXPECT_FALSE(b->Dirty);
  // The ring is closed, so the buffer before the least recently used one is the most recently
  // used.
  EXPECT_EQ(LeastRecentlyUsed()->Prev(), b);
  EXPECT_EQ(Reads("T.IX"), 0u);
  EXPECT_EQ(fb->IndexRecsAllocated, 1);
  EXPECT_EQ(GetPage(*fb, 1, 1), b);
  EXPECT_EQ(Reads("T.IX"), 0u);
}

TEST_F(PageStackTest, FlushWritesDirtyPagesAndDetachFreesThem) {
  InitPageStackOf(8);
  HandMadeFileblock a("A", 100, {{kKeyLen, 0}});
  HandMadeFileblock b("B", 100, {{kKeyLen, 0}});
  Populate(*a, 1, 3);
  Populate(*b, 1, 3);
  for (int32_t p = 1; p <= 3; ++p) {
    MarkDirty(GetPage(*a, p, 1));
    GetPage(*b, p, 1);
  }
  test::WatchIo();
  // Without detaching, the pages are written but stay cached and owned.
  FlushFileblockPages(*a, false);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(Writes("A.IX").size(), 3u);
  PageBuffer* kept = GetPage(*a, 2, 1);
  // A write packs the page inside its own buffer. A later hit would see items at the wrong offsets
  // if they were not unpacked afterwards.
  EXPECT_EQ(kept->Page.Key(2), KeyOf(2));  // unpacked again
  EXPECT_FALSE(kept->Dirty);

  MarkDirty(kept);
  FlushFileblockPages(*a, true);
  // Only page 2 was marked again, so the total rises from 3 to 4.
  EXPECT_EQ(Writes("A.IX").size(), 4u);
  EXPECT_TRUE(Writes("B.IX").empty());
  // A's buffers are free and first in line; B's stay cached.
  PageBuffer* x = LeastRecentlyUsed();
  // Three buffers freed by A and two never used make five free ones, in front of the three of B.
  for (int i = 0; i < 5; ++i, x = x->Next()) EXPECT_EQ(x->Owner, nullptr);
  for (int i = 0; i < 3; ++i, x = x->Next()) EXPECT_EQ(x->Owner, b.get());
  for (int32_t p = 1; p <= 3; ++p) GetPage(*b, p, 1);
  EXPECT_EQ(Reads("B.IX"), 0u);
  GetPage(*a, 1, 1);
  EXPECT_EQ(Reads("A.IX"), 1u);
}

TEST_F(PageStackTest, DiscardFreesWithoutWriting) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 3);
  for (int32_t p = 1; p <= 3; ++p) MarkDirty(GetPage(*fb, p, 1));
  test::WatchIo();
  DiscardFileblockPages(*fb);
  EXPECT_TRUE(Writes("T.IX").empty());
  PageBuffer* x = LeastRecentlyUsed();
  for (int i = 0; i < 8; ++i, x = x->Next()) EXPECT_EQ(x->Owner, nullptr);
  GetPage(*fb, 1, 1);
  // The changes were dropped, so page 1 has to come from the file again.
  EXPECT_EQ(Reads("T.IX"), 1u);
}

TEST_F(PageStackTest, AFailedReadLeavesTheBufferFree) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 9);
  for (int32_t p = 1; p <= 8; ++p) GetPage(*fb, p, 1);
  test::WatchIo();
  // Page 1 is clean, so evicting it needs no write and the failing read is the one for page 9.
  platform::FailIo("T.IX", IoOp::Read, 1, EIO);
  PageBuffer* victim = LeastRecentlyUsed();
  EXPECT_EQ(GetPage(*fb, 9, 1), nullptr);
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(victim->Owner, nullptr);
  // The buffer lost page 1 before the read failed. It must not claim either page, and it goes
  // first in line for the next fetch.
  EXPECT_EQ(LeastRecentlyUsed(), victim);
  // Page 1 is no longer cached; page 9 reads normally.
  PageBuffer* nine = GetPage(*fb, 9, 1);
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->Page.Key(1), KeyOf(9));
  GetPage(*fb, 1, 1);
  // The failed read counts as well: two attempts for page 9 and one for page 1.
  EXPECT_EQ(Reads("T.IX"), 3u);
}

TEST_F(PageStackTest, AFailedNewSlotLeavesTheBufferFree) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 8);
  for (int32_t p = 1; p <= 8; ++p) GetPage(*fb, p, 1);
  test::WatchIo();
  // Pages 1 to 8 use up the allocated records and the victim is clean, so the first write is the
  // one that grows the file. The page count must return to 8 when it fails.
  platform::FailIo("T.IX", IoOp::Write, 1, ENOSPC);
  PageBuffer* victim = LeastRecentlyUsed();
  int32_t page = 0;
  EXPECT_EQ(NewPage(*fb, 1, page), nullptr);
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(victim->Owner, nullptr);
  EXPECT_EQ(fb->Key(1).NumPages(), 8);
}

// A change whose write-back fails is neither dropped nor served packed.
TEST_F(PageStackTest, AFailedWriteBackKeepsTheChange) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 9);
  PageBuffer* one = GetPage(*fb, 1, 1);
  one->Page.SetKey(2, "changed");
  MarkDirty(one);
  for (int32_t p = 2; p <= 8; ++p) GetPage(*fb, p, 1);
  test::WatchIo();
  platform::FailIo("T.IX", IoOp::Write, 1, ENOSPC);
  // Page 1 is the dirty victim. If its write fails, the fetch has to fail too, since taking the
  // buffer would lose the only copy of the change.
  EXPECT_EQ(GetPage(*fb, 9, 1), nullptr);
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(one->Owner, fb.get());
  EXPECT_EQ(one->PageNumber, 1);
  EXPECT_TRUE(one->Dirty);
  // Item 2 is readable at its memory offset, so the page was unpacked again after the failed
  // write.
  EXPECT_EQ(one->Page.Key(2), "changed");
  EXPECT_EQ(one->Page.Key(1), KeyOf(1));

  ASSERT_NE(GetPage(*fb, 9, 1), nullptr);  // the write is tried again
  // The failed attempt and the successful one are both recorded. Page 1 has then left the cache,
  // so the next fetch shows what reached the file.
  EXPECT_EQ(Writes("T.IX").size(), 2u);
  PageBuffer* back = GetPage(*fb, 1, 1);
  EXPECT_EQ(back->Page.Key(2), "changed");
}

TEST_F(PageStackTest, AFailedFlushStopsAndDiscardLeavesNoBuffers) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 4);
  for (int32_t p = 1; p <= 4; ++p) MarkDirty(GetPage(*fb, p, 1));
  test::WatchIo();
  // The second of four writes fails and the flush stops there: two attempts are recorded and the
  // last two pages are not tried.
  platform::FailIo("T.IX", IoOp::Write, 2, ENOSPC);
  FlushFileblockPages(*fb, true);
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(Writes("T.IX").size(), 2u);
  // Discarding needs no I/O, so it can free the remaining dirty buffers even when the file cannot
  // be written.
  DiscardFileblockPages(*fb);
  PageBuffer* x = LeastRecentlyUsed();
  for (int i = 0; i < 8; ++i, x = x->Next()) EXPECT_EQ(x->Owner, nullptr);
}

// A page number handed out again while a buffer still carries it (the
// page was fetched while on the free chain) must not leave two buffers
// named alike, one of them stale.
TEST_F(PageStackTest, ANewPageReplacesAStaleBufferOfTheSameNumber) {
  InitPageStackOf(8);
  HandMadeFileblock fb("T", 100, {{kKeyLen, 0}});
  Populate(*fb, 1, 3);
  PageBuffer* stale = GetPage(*fb, 2, 1);
  MarkDirty(stale);
  // FreeSlot only changes the free chain, unlike ReturnPage, which also frees the buffer. The
  // dirty buffer for page 2 therefore remains when NewPage gets number 2 back.
  FreeSlot(*fb, 2, 1);
  int32_t page = 0;
  PageBuffer* fresh = NewPage(*fb, 1, page);
  ASSERT_EQ(page, 2);
  EXPECT_NE(fresh, stale);
  EXPECT_EQ(stale->Owner, nullptr);
  EXPECT_EQ(GetPage(*fb, 2, 1), fresh);
  test::WatchIo();
  FlushFileblockPages(*fb, true);
  // The fresh page is clean and the change in the stale buffer is gone. Writing that one would
  // overwrite the page under its new use.
  EXPECT_TRUE(Writes("T.IX").empty());
}

// The ring order, victim choice and write-backs match a model of the linear
// ring (least recently used at the front, victims taken from there) step
// for step, over a long mixed run on two Fileblocks.
class RingModel {
 public:
  // An entry without an owner is a free buffer, so a default Entry is the state after a return or
  // discard.
  struct Entry {
    const void* owner = nullptr;
    int k = 0;
    int32_t page = 0;
    bool dirty = false;
  };

  // The front of the deque is the least recently used entry and the back the most recently used;
  // at first all are free.
  explicit RingModel(int count) : ring_(static_cast<size_t>(count)) {}

  // Returns whether it was a hit; counts the writes a victim costs.
  bool Get(const void* owner, int k, int32_t page) {
    for (auto it = ring_.rbegin(); it != ring_.rend(); ++it) {
      if (it->owner == owner && it->k == k && it->page == page) {
        // The base of a reverse iterator points one element further on, so it is advanced first to
        // name the same entry.
        MoveToBack(std::next(it).base());
        return true;
      }
    }
    // Victim counts the write for the old entry before the assignment replaces it, and the front
    // entry then moves to the back.
    Victim() = Entry{owner, k, page, false};
    MoveToBack(ring_.begin());
    return false;
  }
  void New(const void* owner, int k, int32_t page) {
    Victim() = Entry{owner, k, page, false};
    MoveToBack(ring_.begin());
  }
  void Dirty(const void* owner, int k, int32_t page) { Find(owner, k, page)->dirty = true; }
  // The entry is reset without counting a write: a returned page's changes are dropped, even if it
  // was dirty.
  void Return(const void* owner, int k, int32_t page) {
    *Find(owner, k, page) = Entry{};
    Reorder();
  }
  void Flush(const void* owner, bool detach) {
    for (Entry& e : ring_) {
      if (e.owner != owner) continue;
      if (e.dirty) ++writes;
      e.dirty = false;
      if (detach) e = Entry{};
    }
    if (detach) Reorder();
  }
  // The freed entries keep their places here, unlike after Return or a detaching Flush. An owned
  // page may thus still be the next victim while free entries stand behind it, until a later
  // Reorder.
  void Discard(const void* owner) {
    for (Entry& e : ring_) {
      if (e.owner == owner) e = Entry{};
    }
  }
  const std::deque<Entry>& ring() const { return ring_; }
  int writes = 0;

 private:
  Entry& Victim() {
    if (ring_.front().dirty) ++writes;
    return ring_.front();
  }
  std::deque<Entry>::iterator Find(const void* owner, int k, int32_t page) {
    for (auto it = ring_.rbegin(); it != ring_.rend(); ++it) {
      if (it->owner == owner && it->k == k && it->page == page) {
        return std::next(it).base();
      }
    }
    ADD_FAILURE() << "model has no such page";
    return ring_.begin();
  }
  void MoveToBack(std::deque<Entry>::iterator it) {
    Entry e = *it;
    ring_.erase(it);
    ring_.push_back(e);
  }
  void Reorder() {
    std::stable_partition(ring_.begin(), ring_.end(), [](const Entry& e) { return e.owner == nullptr; });
  }
  std::deque<Entry> ring_;
};

// Walks both rings from the least recently used end. Key, page number and dirty flag are compared
// only for owned buffers, since in a free one they mean nothing.
void ExpectSameRing(const RingModel& model, int step) {
  PageBuffer* b = LeastRecentlyUsed();
  for (const RingModel::Entry& e : model.ring()) {
    ASSERT_EQ(b->Owner, e.owner) << "step " << step;
    ASSERT_EQ(b->Next()->Prev(), b) << "step " << step;
    if (e.owner != nullptr) {
      ASSERT_EQ(b->KeyNumber, e.k) << "step " << step;
      ASSERT_EQ(b->PageNumber, e.page) << "step " << step;
      ASSERT_EQ(b->Dirty, e.dirty) << "step " << step;
    }
    b = b->Next();
  }
  ASSERT_EQ(b, LeastRecentlyUsed());
}

// Buffers against pages: few buffers for many pages, and more buffers than
// the run ever fetches at once.
struct RingRun {
  int buffers;
  int32_t pages;  // per index
};

void PrintTo(const RingRun& r, std::ostream* os) { *os << r.buffers << " buffers, " << r.pages << " pages"; }

class PageStackRingTest : public PageStackTest, public ::testing::WithParamInterface<RingRun> {};

TEST_P(PageStackRingTest, MatchesTheRingModelOverALongRun) {
  const int kBuffers = GetParam().buffers;
  const int32_t kPages = GetParam().pages;
  InitPageStackOf(kBuffers);
  HandMadeFileblock a("A", 100, {{kKeyLen, 0}, {20, 1}});
  HandMadeFileblock b("B", 100, {{kKeyLen, 0}});
  Populate(*a, 1, kPages);
  Populate(*a, 2, kPages);
  Populate(*b, 1, kPages);
  FileblockDescriptor* fbs[] = {a.get(), b.get()};
  std::set<std::tuple<const void*, int, int32_t>> released;
  RingModel model(kBuffers);
  std::mt19937 random(20240601);
  test::WatchIo();
  auto total_writes = [] { return platform::IoCount("A.IX", IoOp::Write) + platform::IoCount("B.IX", IoOp::Write); };

  for (int step = 0; step < 4000; ++step) {
    FileblockDescriptor& fb = *fbs[random() % 2];
    const int k = fb.KeyCount == 2 ? 1 + static_cast<int>(random() % 2) : 1;
    const uint32_t action = random() % 100;
    platform::ClearIoEvents();
    const int model_before = model.writes;
    const int32_t records_before = fb.IndexRecsAllocated;
    uint32_t link_writes = 0;
    if (action < 60) {
      int32_t page = 1 + static_cast<int32_t>(random() % kPages);
      if (released.count({&fb, k, page})) continue;
      PageBuffer* got = GetPage(fb, page, k);
      ASSERT_NE(got, nullptr) << IsamStatus.Error;
      model.Get(&fb, k, page);
      if (random() % 3 == 0) {
        MarkDirty(got);
        model.Dirty(&fb, k, page);
      }
    } else if (action < 75) {
      int32_t page = 0;
      ASSERT_NE(NewPage(fb, k, page), nullptr);
      released.erase({&fb, k, page});
      model.New(&fb, k, page);
    } else if (action < 90) {
      std::vector<PageBuffer*> owned;
      PageBuffer* x = LeastRecentlyUsed();
      for (int i = 0; i < kBuffers; ++i, x = x->Next()) {
        if (x->Owner != nullptr) owned.push_back(x);
      }
      if (owned.empty()) continue;
      PageBuffer* victim = owned[random() % owned.size()];
      released.insert({victim->Owner, victim->KeyNumber, victim->PageNumber});
      model.Return(victim->Owner, victim->KeyNumber, victim->PageNumber);
      ReturnPage(victim);
      link_writes = 1;
    } else if (action < 97) {
      const bool detach = random() % 2 == 0;
      FlushFileblockPages(fb, detach);
      model.Flush(&fb, detach);
    } else {
      DiscardFileblockPages(fb);
      model.Discard(&fb);
    }
    ASSERT_TRUE(IsamStatus.Ok) << "step " << step << ": " << IsamStatus.Error;
    ExpectSameRing(model, step);
    if (HasFatalFailure()) return;
    // Page writes as the model has them, plus the free-chain link and the
    // pieces of a grown index record.
    const uint32_t growth_pieces = static_cast<uint32_t>(fb.IndexRecsAllocated - records_before) *
                                   static_cast<uint32_t>((fb.IndexRecLen + 65519) / 65520);
    ASSERT_EQ(total_writes(), static_cast<uint32_t>(model.writes - model_before) + link_writes + growth_pieces)
        << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageStackRingTest,
                         ::testing::Values(RingRun{8, 30}, RingRun{11, 30}, RingRun{64, 40}, RingRun{200, 20}));

}  // namespace
}  // namespace isam
