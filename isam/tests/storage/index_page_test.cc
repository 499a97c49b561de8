#include <cerrno>
#include <string>
#include <vector>

#include "isam/index_page.h"
#include "isam/tests/common/engine_fixture.h"
#include "platform/iofault.h"

namespace isam {
namespace {

using platform::IoEvent;
using platform::IoOp;
using test::FileBytes;
using test::HandMadeFileblock;
using test::Int32At;

struct PageLenCase {
  int32_t page_len;
  int key_len;  // 0: refused
};
void PrintTo(const PageLenCase& c, std::ostream* os) { *os << c.page_len; }

class PageLenTest : public ::testing::TestWithParam<PageLenCase> {};

TEST_P(PageLenTest, DerivesKeyLen) { EXPECT_EQ(KeyLenFromPageLen(GetParam().page_len), GetParam().key_len); }

INSTANTIATE_TEST_SUITE_P(Table, PageLenTest,
                         ::testing::Values(PageLenCase{3974, 55}, PageLenCase{626, 1}, PageLenCase{564, 0},
                                           PageLenCase{3975, 0}, PageLenCase{4036, 0}, PageLenCase{688, 2},
                                           PageLenCase{1184, 10}, PageLenCase{0, 0}, PageLenCase{6, 0},
                                           PageLenCase{-3974, 0}, PageLenCase{INT32_MAX, 0},
                                           PageLenCase{INT32_MIN, 0}));

TEST(PageLenTest, ThePageFormulaHoldsForEveryKeyLen) {
  for (int key_len = 1; key_len <= MaxKeyLen; ++key_len) {
    EXPECT_EQ(PageLenFor(key_len), 62 * key_len + 564);
    EXPECT_EQ(KeyLenFromPageLen(PageLenFor(key_len)), key_len);
  }
}

// An item is a 4-byte data reference, a 4-byte page reference, a length byte and the key. Item 2
// starts at 6 + 64 = 70, behind the page's 6-byte head and item 1. A data reference of -2 is
// stored as FE FF FF FF.
TEST(PageImageTest, FieldsAreLittleEndianAtTheirOffsets) {
  PageImage page;
  page.SetItemCount(0x0102);
  page.SetLeftmost(0x0A0B0C0D);
  page.SetDataRef(2, -2);
  page.SetPageRef(2, 0x11223344);
  page.SetKey(2, "KEY");
  EXPECT_EQ(page.bytes[0], 0x02);
  EXPECT_EQ(page.bytes[1], 0x01);
  EXPECT_EQ(page.bytes[2], 0x0D);
  EXPECT_EQ(page.bytes[5], 0x0A);
  const uint8_t* item2 = page.bytes + 6 + 64;
  EXPECT_EQ(item2[0], 0xFE);
  EXPECT_EQ(item2[3], 0xFF);
  EXPECT_EQ(item2[4], 0x44);
  EXPECT_EQ(item2[7], 0x11);
  EXPECT_EQ(item2[8], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item2 + 9), 3), "KEY");
  EXPECT_EQ(page.ItemCount(), 0x0102);
  EXPECT_EQ(page.Leftmost(), 0x0A0B0C0D);
  EXPECT_EQ(page.DataRef(2), -2);
  EXPECT_EQ(page.PageRef(2), 0x11223344);
  EXPECT_EQ(page.Key(2), "KEY");
  // Child(0) is the leftmost reference and Child(i) the page reference of item i, so one index
  // range covers both.
  EXPECT_EQ(page.Child(0), 0x0A0B0C0D);
  EXPECT_EQ(page.Child(2), 0x11223344);
}

TEST(PageImageTest, KeysAreCutTo55AndTheRestOfTheFieldZeroed) {
  PageImage page;
  page.SetKey(1, std::string(60, 'x'));
  EXPECT_EQ(page.Key(1), std::string(55, 'x'));
  page.SetKey(1, "ab");
  EXPECT_EQ(page.Key(1), "ab");
  // The length is byte 8 of the item and "ab" takes bytes 9 and 10, so the zeros start at byte 11.
  // Without them, x's of the earlier key would remain there.
  for (int i = 3; i < KeyFieldLen; ++i) {
    EXPECT_EQ(page.Item(1)[8 + i], 0) << i;
  }
  page.Item(1)[8] = 200;  // a damaged length byte
  EXPECT_EQ(page.Key(1).size(), 55u);
}

TEST(PageImageTest, ItemsMoveWholeAndOverlapping) {
  PageImage page;
  for (int i = 1; i <= 4; ++i) {
    page.SetDataRef(i, i);
    page.SetKey(i, std::string(1, static_cast<char>('a' + i - 1)));
  }
  // Source and target overlap: copying upward from item 1 would overwrite item 2 before it had
  // moved, and items 2 to 4 would all become "a".
  page.MoveItems(2, 1, 3);  // open a gap at item 1
  EXPECT_EQ(page.Key(2), "a");
  EXPECT_EQ(page.Key(4), "c");
  EXPECT_EQ(page.DataRef(3), 2);
  page.MoveItems(1, 2, 4);  // close it again
  EXPECT_EQ(page.Key(1), "a");
  EXPECT_EQ(page.Key(3), "c");
  PageItem item = PageItem::Make(9, 8, "zz");
  item.StoreIn(page, 4);
  EXPECT_EQ(PageItem::From(page, 4).Key(), "zz");
  EXPECT_EQ(PageItem::From(page, 4).DataRef(), 9);
  item.SetPageRef(5);
  EXPECT_EQ(item.PageRef(), 5);
  PageImage other;
  other.CopyItem(1, page, 3);
  EXPECT_EQ(other.Key(1), "c");
}

// A page of three items of KeyLen 10 at the memory stride 64 and the disk
// stride 19.
PageImage ThreeItems() {
  PageImage page;
  page.SetItemCount(3);
  page.SetLeftmost(40);
  // The keys get 8, 9 and 10 bytes, so the last one fills a KeyLen of 10 exactly.
  for (int i = 1; i <= 3; ++i) {
    page.SetDataRef(i, 100 + i);
    page.SetPageRef(i, 40 + i);
    page.SetKey(i, std::string(static_cast<size_t>(i + 7), 'k'));
  }
  return page;
}

TEST(PackTest, PacksToTheDiskStrideAndBack) {
  PageImage page = ThreeItems();
  const PageImage memory = page;
  Pack(page, 10);
  EXPECT_EQ(UsedPageLen(3, 10), 63);
  for (int i = 1; i <= 3; ++i) {
    const uint8_t* disk = page.bytes + 6 + (i - 1) * 19;
    EXPECT_EQ(std::string(disk, disk + 19), std::string(memory.Item(i), memory.Item(i) + 19)) << "item " << i;
  }
  Unpack(page, 10);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(page.DataRef(i), 100 + i);
    EXPECT_EQ(page.PageRef(i), 40 + i);
    EXPECT_EQ(page.Key(i), memory.Key(i));
  }
}

// With 55 + 9 = 64 both strides are the same, so the whole buffer must stay as it was, unused
// bytes included.
TEST(PackTest, KeyLen55NeedsNoMove) {
  PageImage page = ThreeItems();
  const PageImage memory = page;
  Pack(page, 55);
  EXPECT_EQ(std::string(page.bytes, page.bytes + PageBufferLen),
            std::string(memory.bytes, memory.bytes + PageBufferLen));
}

class IndexFileTest : public test::EngineTest {};

TEST_F(IndexFileTest, ThreeIndexesShareEachIndexRecord) {
  HandMadeFileblock fb("T", 2439, {{55, 1}, {55, 0}, {55, 1}});
  EXPECT_EQ(fb->IndexRecLen, 11922);
  EXPECT_EQ(fb->Key(2).SectionOffset, 3974);
  EXPECT_EQ(fb->Key(3).SectionOffset, 7948);
  EXPECT_EQ(FileBytes("T.IX"), std::string(11922, '\0'));
  for (int k = 1; k <= 3; ++k) {
    fb->Key(k).NumKeys = 100 * k;
    fb->Key(k).Root = k;
    WriteHeader(*fb, k, 0);
    ASSERT_TRUE(IsamStatus.Ok);
  }
  std::string bytes = FileBytes("T.IX");
  ASSERT_EQ(bytes.size(), 11922u);
  // A header takes the first 26 bytes of its section in record 0; the rest of the section stays
  // zero. An empty free chain is stored as -1.
  for (int k = 1; k <= 3; ++k) {
    const size_t at = static_cast<size_t>(fb->Key(k).SectionOffset);
    EXPECT_EQ(Int32At(bytes, at + 0), -1);
    EXPECT_EQ(Int32At(bytes, at + 4), 0);
    EXPECT_EQ(Int32At(bytes, at + 8), 0);
    EXPECT_EQ(Int32At(bytes, at + 12), 3974);
    EXPECT_EQ(Int32At(bytes, at + 16), k);
    EXPECT_EQ(bytes[at + 20], k == 2 ? 0 : 1);
    EXPECT_EQ(bytes[at + 21], 0);
    EXPECT_EQ(Int32At(bytes, at + 22), 100 * k);
    EXPECT_EQ(bytes.substr(at + 26, 3974 - 26), std::string(3974 - 26, '\0'));
  }
}

TEST_F(IndexFileTest, HeadersReadBack) {
  HandMadeFileblock fb("T", 100, {{10, 0}, {20, 1}});
  KeyDescriptor& d = fb->Key(2);
  d.FirstFree = 5;
  d.NumberFree = 1;
  d.NumPages() = 9;
  d.Root = 3;
  d.NumKeys = 77;
  WriteHeader(*fb, 2, 0);
  d = KeyDescriptor{};
  // Clearing the descriptor also clears the offset of its section, so it is set again before the
  // read. Index 2 starts behind index 1's page of 1184 bytes.
  d.SectionOffset = PageLenFor(10);
  uint8_t unused = 0;
  ReadHeader(*fb, 2, unused);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(d.FirstFree, 5);
  EXPECT_EQ(d.NumberFree, 1);
  EXPECT_EQ(d.NumPages(), 9);
  EXPECT_EQ(d.PageLen(), PageLenFor(20));
  EXPECT_EQ(d.Root, 3);
  EXPECT_TRUE(d.AllowDup);
  EXPECT_EQ(d.NumKeys, 77);
}

TEST_F(IndexFileTest, ANewPageNumberGrowsTheFileByOneIndexRecord) {
  HandMadeFileblock fb("T", 2439, {{55, 1}, {55, 1}, {55, 1}});
  test::WatchIo();
  int32_t page = 0;
  // The first page of any index adds record 1 for all three, so 11922 bytes become 23844.
  NewSlot(*fb, 2, page);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(fb->IndexRecsAllocated, 1);
  EXPECT_EQ(FileBytes("T.IX").size(), 23844u);
  uint32_t written = 0;
  for (const IoEvent& e : platform::IoEvents("T.IX")) {
    if (e.op == IoOp::Write) written += e.bytes;
  }
  EXPECT_EQ(written, 11922u);

  platform::ClearIoEvents();
  // Index 1 counts its pages separately, and its page 1 lies in the record just added. No I/O is
  // needed; HeaderModified notes that the header has changed.
  NewSlot(*fb, 1, page);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(fb->Key(1).NumPages(), 1);
  EXPECT_TRUE(fb->Key(1).HeaderModified);
  EXPECT_FALSE(fb->Key(1).LastSlotWasReused);
  EXPECT_TRUE(platform::IoEvents("T.IX").empty());
  EXPECT_EQ(FileBytes("T.IX").size(), 23844u);
}

TEST_F(IndexFileTest, ReleasedPagesChainLastInFirstOut) {
  HandMadeFileblock fb("T", 100, {{10, 0}, {20, 0}});
  int32_t page = 0;
  for (int i = 0; i < 3; ++i) NewSlot(*fb, 2, page);
  // A freed page stores the former chain head in its first four bytes: page 1 stores -1, then page
  // 3 stores 1. New slots therefore give 3, then 1, and only with the chain empty the new number
  // 4.
  FreeSlot(*fb, 1, 2);
  FreeSlot(*fb, 3, 2);
  ASSERT_TRUE(IsamStatus.Ok);
  const std::string bytes = FileBytes("T.IX");
  const size_t rec = static_cast<size_t>(fb->IndexRecLen);
  const size_t section = static_cast<size_t>(fb->Key(2).SectionOffset);
  EXPECT_EQ(Int32At(bytes, 1 * rec + section), -1);
  EXPECT_EQ(Int32At(bytes, 3 * rec + section), 1);
  EXPECT_EQ(fb->Key(2).FirstFree, 3);
  EXPECT_EQ(fb->Key(2).NumberFree, 2);
  NewSlot(*fb, 2, page);
  EXPECT_EQ(page, 3);
  EXPECT_TRUE(fb->Key(2).LastSlotWasReused);
  NewSlot(*fb, 2, page);
  EXPECT_EQ(page, 1);
  NewSlot(*fb, 2, page);
  EXPECT_EQ(page, 4);
  EXPECT_EQ(fb->Key(2).FirstFree, -1);
  EXPECT_EQ(fb->Key(2).NumberFree, 0);
}

TEST_F(IndexFileTest, AFailedGrowthUndoesThePageCount) {
  HandMadeFileblock fb("T", 100, {{10, 0}});
  test::WatchIo();
  // The count must fall back to 0 when the growth fails. Otherwise the second call would return
  // page 2, and page 1 would be skipped.
  platform::FailIo("T.IX", IoOp::Write, 1, ENOSPC);
  int32_t page = 0;
  NewSlot(*fb, 1, page);
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(fb->Key(1).NumPages(), 0);
  EXPECT_EQ(fb->IndexRecsAllocated, 0);
  ClearIsamStatus();
  NewSlot(*fb, 1, page);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(page, 1);
}

TEST_F(IndexFileTest, AFailedLinkReadLeavesTheFreeChain) {
  HandMadeFileblock fb("T", 100, {{10, 0}});
  int32_t page = 0;
  NewSlot(*fb, 1, page);
  FreeSlot(*fb, page, 1);
  test::WatchIo();
  // Reusing a free page needs the link stored in it. If that read fails, page 1 must stay the
  // head, or the chain would be lost.
  platform::FailIo("T.IX", IoOp::Read, 1, EIO);
  NewSlot(*fb, 1, page);
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(fb->Key(1).FirstFree, 1);
  EXPECT_EQ(fb->Key(1).NumberFree, 1);
}

}  // namespace
}  // namespace isam
