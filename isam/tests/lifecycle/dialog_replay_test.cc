// A dialog file found at open is replayed into the Fileblock's files and
// erased; a log that does not fit the Fileblock fails the open with 10180
// and stays where it is.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/descriptors.h"
#include "isam/isam.h"
#include "isam/page_stack.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/lifecycle/lifecycle_support.h"
#include "platform/iofault.h"

namespace isam::test {
namespace {

namespace fs = std::filesystem;
using platform::IoOp;

// SONDRIX: records of 40 bytes; index 1 KeyLen 10 (PageLen 1184), index 2
// KeyLen 20 (PageLen 1804): index records of 2988 bytes.
constexpr int32_t RecLen = 40;
// A page is 6 bytes (item count, Leftmost) and room for 62 items of 9 + KeyLen bytes: 6 + 62 * 19
// = 1184 and 6 + 62 * 29 = 1804.
constexpr int32_t PageLen1 = 1184;
constexpr int32_t PageLen2 = 1804;
// One index record holds a page of each index side by side, so page p of index 2 starts at p *
// 2988 + 1184. Slot 0 holds the index headers, which is why page numbers start at 1.
constexpr int32_t IndexRecLen = PageLen1 + PageLen2;

std::string Log(const std::string& records) {
  return std::string(1, '\x5A') + records;  // byte 0 means nothing
}

std::string EndRecord() { return Le16(2000); }

// One item of index 2 as on disk: DataRef, PageRef, key of KeyLen 20.
std::string Item2(int32_t data_ref, int32_t page_ref, const std::string& key) {
  std::string item = Le32(data_ref) + Le32(page_ref) + static_cast<char>(key.size()) + key;
  item.resize(9 + 20, '\0');
  return item;
}

std::string PageRecord(uint16_t items, uint16_t k, const std::string& bytes, int32_t page, int32_t leftmost) {
  return Le16(items) + Le16(k) + Le16(0xBEEF) + bytes + Le32(page) + Le32(leftmost);
}

std::string IndexImage(int32_t first_free, int32_t number_free, int32_t num_pages, int32_t page_len, int32_t root,
                       char allow_dup, int32_t num_keys) {
  return Le32(first_free) + Le32(number_free) + Le32(num_pages) + Le32(page_len) + Le32(root) + allow_dup + '\x77' +
         Le32(num_keys);
}

std::string DataImage(int32_t first_free, int32_t number_free, int32_t num_rec, int32_t rec_len, char key_count) {
  return Le32(first_free) + Le32(number_free) + Le32(num_rec) + Le32(rec_len) + key_count +
         std::string("\0\0\0\x01\x33\x33\x33\x33\x33", 9);
}

// k is 0 for the data header, otherwise the number of the index. The replay puts link into the
// first four bytes of the free slot that FirstFree names; the tests pass -2 where no slot is to be
// linked.
std::string HeaderRecord(uint16_t k, const std::string& image, int32_t link) {
  return Le16(1000) + Le16(k) + image + Le32(link);
}

std::vector<platform::IoEvent> Writes(const char* file) {
  std::vector<platform::IoEvent> writes;
  for (const platform::IoEvent& e : platform::IoEvents(file)) {
    if (e.op == IoOp::Write) writes.push_back(e);
  }
  return writes;
}

class DialogReplayTest : public EngineTest {
 protected:
  // The Fileblock is made and closed first, so data_ and index_ hold the bytes of a properly
  // closed, empty one, against which the tests see what a replay changed.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(8), 8);
    Fileblock fb = nullptr;
    MakeFileblock(fb, "SONDRIX", RecLen, 2, MakeKeyList({{10, 0}, {20, 1}}));
    CloseFileblock(fb);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    data_ = FileBytes("SONDRIX.DAT");
    index_ = FileBytes("SONDRIX.IX");
  }
  void TearDown() override {
    CloseFileblock(fb_);
    EngineTest::TearDown();
  }

  // Opens SONDRIX beside this dialog file.
  void OpenWith(const std::string& log) {
    WriteFile("SONDRIX.DIA", log);
    WatchIo();
    OpenFileblock(fb_, "SONDRIX");
  }

  Fileblock fb_ = nullptr;
  std::string data_;
  std::string index_;
};

TEST_F(DialogReplayTest, ALogOfOnlyItsFirstByteChangesNothing) {
  OpenWith(Log(""));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_FALSE(fs::exists("SONDRIX.DIA"));
  EXPECT_EQ(platform::IoCount("SONDRIX.DAT", IoOp::Write), 0u);
  EXPECT_EQ(platform::IoCount("SONDRIX.IX", IoOp::Write), 0u);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data_);
  EXPECT_EQ(FileBytes("SONDRIX.IX"), index_);
}

TEST_F(DialogReplayTest, AnEndRecordWritesTheDataHeaderClosed) {
  OpenWith(Log(EndRecord()));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_FALSE(fs::exists("SONDRIX.DIA"));
  const std::vector<platform::IoEvent> writes = Writes("SONDRIX.DAT");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].position, 0);
  // 21 bytes are the five 4-byte header fields and the open mark at byte 20, written as 0, so the
  // file equals the one SetUp closed.
  EXPECT_EQ(writes[0].bytes, 21u);
  EXPECT_GE(platform::IoCount("SONDRIX.DAT", IoOp::Flush), 1u);
  EXPECT_GE(platform::IoCount("SONDRIX.IX", IoOp::Flush), 1u);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data_);
  ASSERT_TRUE(IsOpenFileblock(fb_));
}

TEST_F(DialogReplayTest, APageRecordLandsPackedAtItsPlace) {
  const std::string items = Item2(3, 0, "alpha") + Item2(1, 0, "beta") + Item2(2, 0, "gamma");
  OpenWith(Log(PageRecord(3, 2, items, 4, 7) + EndRecord()));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  const int64_t place = 4 * IndexRecLen + PageLen1;
  const size_t len = 6 + 3 * (20 + 9);
  const std::string index = FileBytes("SONDRIX.IX");
  // The file then holds the page's whole index record, as it would if
  // the engine had added the page itself.
  ASSERT_EQ(index.size(), size_t{5 * IndexRecLen});
  EXPECT_EQ(index.substr(place, len), Le16(3) + Le32(7) + items);
  EXPECT_EQ(index.substr(0, index_.size()), index_);
  const std::vector<platform::IoEvent> writes = Writes("SONDRIX.IX");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].position, place);
  EXPECT_EQ(writes[0].bytes, len);
  EXPECT_EQ(writes[1].position, 5 * IndexRecLen);  // the size is set there
  EXPECT_EQ(writes[1].bytes, 0u);
}

// A logged page beyond the end of the index file is readable afterwards,
// as a page the engine adds itself: the file holds its whole index record.
TEST_F(DialogReplayTest, APageBeyondTheEndCanBeReadAfterwards) {
  const std::string items = Item2(3, 0, "alpha") + Item2(1, 0, "beta") + Item2(2, 0, "gamma");
  OpenWith(
      Log(PageRecord(3, 2, items, 4, 0) + HeaderRecord(2, IndexImage(-1, 0, 4, PageLen2, 4, 1, 3), -2) + EndRecord()));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.IX").size(), size_t{5 * IndexRecLen});
  ClearKey(fb_, 2);
  std::vector<std::string> keys;
  for (int i = 0; i < 3; ++i) {
    int32_t rec = 0;
    std::string key;
    NextKey(fb_, 2, rec, key);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  CloseFileblock(fb_);
  OpenFileblock(fb_, "SONDRIX");
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
}

TEST_F(DialogReplayTest, TheBufferTakenIsWrittenBackFirstWhenDirty) {
  Fileblock other = nullptr;
  MakeFileblock(other, "OTHER", 30, 1, MakeKeyList({{10, 0}}));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  // Eight new, changed pages of OTHER fill the PageStack; its page 1 is the
  // least recently used.
  for (int i = 0; i < 8; ++i) {
    int32_t p = 0;
    PageBuffer* b = NewPage(*other, 1, p);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    b->Page.SetItemCount(1);
    b->Page.SetLeftmost(0);
    b->Page.SetDataRef(1, 40 + i);
    b->Page.SetPageRef(1, 0);
    b->Page.SetKey(1, "k" + std::to_string(i));
    MarkDirty(b);
  }
  const std::string item = Item2(1, 0, "one");
  OpenWith(Log(PageRecord(1, 2, item, 1, 0) + EndRecord()));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  const std::string page1 = Le16(1) + Le32(0) + Le32(40) + Le32(0) + '\x02' + "k0" + std::string(8, '\0');
  EXPECT_EQ(FileBytes("OTHER.IX").substr(1184, page1.size()), page1);
  CloseFileblock(other);
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
}

TEST_F(DialogReplayTest, ADialogFileThatCannotBeOpenedOrErasedFailsTheOpen) {
  fs::create_directory("SONDRIX.DIA");  // opens as no file does
  OpenFileblock(fb_, "SONDRIX");
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_NE(IsamStatus.Error, 0);
  EXPECT_EQ(fb_, nullptr);
  fs::remove("SONDRIX.DIA");

  WriteFile("SONDRIX.DIA", Log(EndRecord()));
  WatchIo();
  platform::FailIo("SONDRIX.DIA", IoOp::Erase, 1, EACCES);
  OpenFileblock(fb_, "SONDRIX");
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(fb_, nullptr);
  // What is left holds no records, so another open would replay nothing, as the first test shows.
  EXPECT_EQ(FileBytes("SONDRIX.DIA"), Log(""));  // replayed, then cut
}

TEST_F(DialogReplayTest, HeaderRecordsLoadTheDescriptorsAndLinkTheFreeSlot) {
  const std::string image1 = IndexImage(2, 1, 3, PageLen1, 1, 1, 5);
  const std::string image0 = DataImage(3, 1, 4, RecLen, 2);
  OpenWith(Log(HeaderRecord(1, image1, -1) + HeaderRecord(0, image0, 9) +
               HeaderRecord(2, IndexImage(-1, 0, 0, PageLen2, 0, 1, 0), -2) + EndRecord()));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(fb_->Key(1).FirstFree, 2);
  EXPECT_EQ(fb_->Key(1).Root, 1);
  EXPECT_TRUE(fb_->Key(1).AllowDup);
  EXPECT_EQ(fb_->Key(1).NumKeys, 5);
  EXPECT_FALSE(fb_->Key(1).HeaderModified);
  EXPECT_EQ(fb_->IndexRecsAllocated, 3);
  EXPECT_EQ(UsedRecCount(fb_), 3);

  const std::string index = FileBytes("SONDRIX.IX");
  std::string header1 = image1;
  header1[21] = '\0';
  EXPECT_EQ(index.substr(0, 26), header1);
  EXPECT_EQ(index.substr(2 * IndexRecLen, 4), Le32(-1));
  const std::string data = FileBytes("SONDRIX.DAT");
  EXPECT_EQ(data.substr(0, 21), image0.substr(0, 16) + Le32(2) + '\0');
  EXPECT_EQ(data.substr(3 * RecLen, 4), Le32(9));
}

TEST_F(DialogReplayTest, ALogCutShortIsAppliedAsFarAsItGoes) {
  const std::string page = PageRecord(1, 2, Item2(1, 0, "one"), 1, 0);
  const std::string cut = PageRecord(1, 2, Item2(2, 0, "two"), 2, 0);
  OpenWith(Log(page + cut.substr(0, 11)));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_FALSE(fs::exists("SONDRIX.DIA"));
  const std::string index = FileBytes("SONDRIX.IX");
  EXPECT_EQ(index.substr(IndexRecLen + PageLen1, 6 + 29), Le16(1) + Le32(0) + Item2(1, 0, "one"));
  EXPECT_EQ(index.size(), size_t{2 * IndexRecLen});
}

TEST_F(DialogReplayTest, ALogThatDoesNotFitFailsTheOpenAndStays) {
  struct Case {
    const char* what;
    std::string records;
  };
  const std::string item = Item2(1, 0, "one");
  // clang-format off
  const Case cases[] = {
      {"page of key 0", PageRecord(1, 0, item, 1, 0)},
      {"page of key 3", PageRecord(1, 3, item, 1, 0)},
      {"page number 0", PageRecord(1, 2, item, 0, 0)},
      {"page number -1", PageRecord(1, 2, item, -1, 0)},
      {"tag 0", Le16(0) + EndRecord()},
      {"tag 63", Le16(63) + EndRecord()},
      {"tag 7000", Le16(7000) + EndRecord()},
      {"header of key 3",
       HeaderRecord(3, IndexImage(-1, 0, 0, PageLen1, 0, 0, 0), -2)},
      {"header of another PageLen",
       HeaderRecord(1, IndexImage(-1, 0, 0, 3974, 0, 0, 0), -2)},
      {"header of another KeyCount",
       HeaderRecord(0, DataImage(-1, 0, 0, RecLen, 3), -2)},
      {"header of another RecLen",
       HeaderRecord(0, DataImage(-1, 0, 0, RecLen + 1, 2), -2)},
      {"link into slot 0",
       HeaderRecord(1, IndexImage(0, 1, 1, PageLen1, 0, 0, 0), -1)},
      {"link into record -1",
       HeaderRecord(0, DataImage(-1, 0, 0, RecLen, 2), 5)},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string log = Log(c.records + EndRecord());
    // Each round overwrites the log that the one before left behind. A refused open changes
    // neither file, so every case starts from the same state.
    OpenWith(log);
    EXPECT_FALSE(IsamStatus.Ok) << c.what;
    EXPECT_EQ(IsamStatus.Error, 10180) << c.what;
    EXPECT_EQ(fb_, nullptr) << c.what;
    EXPECT_EQ(FileBytes("SONDRIX.DIA"), log) << c.what;
    EXPECT_EQ(FileBytes("SONDRIX.DAT"), data_) << c.what;
    EXPECT_EQ(FileBytes("SONDRIX.IX"), index_) << c.what;
  }
}

}  // namespace
}  // namespace isam::test
