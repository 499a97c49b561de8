// Opening and closing a Fileblock: what each refusal reports, what the
// open reads back, and that a close writes exactly what changed.
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "isam/descriptors.h"
#include "isam/isam.h"
#include "isam/page_stack.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/common/page_stack_check.h"
#include "isam/tests/lifecycle/lifecycle_support.h"
#include "platform/iofault.h"

namespace isam::test {
namespace {

namespace fs = std::filesystem;
using platform::IoOp;

void Patch(const fs::path& path, std::streamoff offset, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << "cannot patch " << path;
}

// SONDRIX, closed: records of 40 bytes, index 1 of KeyLen 10 without
// duplicates, index 2 of KeyLen 55 with.
void MakeSondrix() {
  // A failed ASSERT returns from this helper only. Called from SetUp it still keeps the test body
  // from running, but inside a test's loop the loop goes on.
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 40, 2, MakeKeyList({{10, 0}, {55, 1}}));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  CloseFileblock(fb);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
}

class FileblockOpenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(8), 8);
    MakeSondrix();
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with Fileblocks still open, and some tests end without
    // closing theirs; they are closed here, ahead of the base class's teardown.
    CloseAllFileblocks();
    EngineTest::TearDown();
  }

  // Both lengths fit 564 + 62 * KeyLen: 564 + 620 = 1184 and 564 + 3410 = 3974. One record of the
  // index file is a page of index 1 followed by a page of index 2, 5158 bytes in all, and record 0
  // holds the two headers.
  static constexpr int32_t PageLen1 = 1184;  // KeyLen 10
  static constexpr int32_t PageLen2 = 3974;  // KeyLen 55
};

TEST_F(FileblockOpenTest, OpenReadsTheDescriptorsBack) {
  Patch("SONDRIX.IX", 8, Le32(3));                           // NumPages of index 1
  Patch("SONDRIX.IX", PageLen1 + 8, Le32(5));                // NumPages of index 2
  fs::resize_file("SONDRIX.IX", 6 * (PageLen1 + PageLen2));  // pages 1 … 5
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  ASSERT_TRUE(IsOpenFileblock(fb));
  EXPECT_EQ(fb->KeyCount, 2);
  EXPECT_EQ(fb->Key(0).RecLen, 40);
  EXPECT_EQ(fb->Key(0).FirstFree, -1);
  EXPECT_EQ(fb->Key(1).KeyLen, 10);
  EXPECT_FALSE(fb->Key(1).AllowDup);
  EXPECT_EQ(fb->Key(2).KeyLen, 55);
  EXPECT_TRUE(fb->Key(2).AllowDup);
  EXPECT_EQ(fb->Key(2).SectionOffset, PageLen1);
  EXPECT_EQ(fb->IndexRecLen, PageLen1 + PageLen2);
  EXPECT_EQ(fb->IndexRecsAllocated, 5);
  EXPECT_FALSE(fb->InUseWritten);
  for (int k = 0; k <= 2; ++k) {
    EXPECT_FALSE(fb->Key(k).HeaderModified) << k;
    EXPECT_FALSE(fb->Key(k).PosValid) << k;
  }
  CloseFileblock(fb);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(fb, nullptr);
}

TEST_F(FileblockOpenTest, RefusedOpensReportTheirErrorAndLeaveNothingOpen) {
  struct Case {
    const char* what;
    void (*damage)();
    int16_t error;
  };
  // clang-format off
  const Case cases[] = {
      {"no data file", [] { fs::remove("SONDRIX.DAT"); }, 9903},
      {"no index file", [] { fs::remove("SONDRIX.IX"); }, 10010},
      {"InUse set", [] { Patch("SONDRIX.DAT", 20, "\x01"); }, 10010},
      {"101 keys", [] { Patch("SONDRIX.DAT", 16, "\x65"); }, 10060},
      {"200 keys", [] { Patch("SONDRIX.DAT", 16, "\xC8"); }, 10060},
      {"PageLen 3975", [] { Patch("SONDRIX.IX", PageLen1 + 12, Le32(3975)); },
       10120},
      {"PageLen 564", [] { Patch("SONDRIX.IX", 12, Le32(564)); }, 10120},
      {"short data header", [] { fs::resize_file("SONDRIX.DAT", 20); }, 10070},
      // Too short for its headers: damaged, for the rebuild to make again.
      {"short index header",
       [] { fs::resize_file("SONDRIX.IX", PageLen1 + 20); }, 10010},
      {"index file refused",
       [] {
         WatchIo();
         platform::FailIo("SONDRIX.IX", IoOp::Open, 1, EACCES);
       },
       10140},
  };
  // clang-format on
  for (const Case& c : cases) {
    MakeSondrix();
    c.damage();
    Fileblock fb = nullptr;
    OpenFileblock(fb, "SONDRIX");
    EXPECT_FALSE(IsamStatus.Ok) << c.what;
    EXPECT_EQ(IsamStatus.Error, c.error) << c.what;
    EXPECT_EQ(fb, nullptr) << c.what;
    // Nothing stays open: the files can be taken away and made again.
    CloseAllFileblocks();
    EXPECT_TRUE(IsamStatus.Ok) << c.what;
    fs::remove("SONDRIX.DAT");
    fs::remove("SONDRIX.IX");
  }
}

// Header values no Fileblock can have are damage: the open fails with
// 10430 for the data file, 10010 for an index, before anything is used.
TEST_F(FileblockOpenTest, HeaderValuesThatCannotBeAreRefused) {
  struct Case {
    const char* what;
    const char* file;
    int offset;  // of the first of the header fields patched
    // Consecutive little-endian fields written in one go, so that a case can set values that
    // contradict each other: 1, 3, 2 at offset 0 means FirstFree 1, NumberFree 3 and only 2
    // records.
    std::string values;
    int16_t error;
  };
  // Paired with a free count of -1, this record count would give 2147483647 + 1 used records, more
  // than an int32_t holds.
  const int32_t kMax = INT32_MAX;
  // Data header: FirstFree 0, NumberFree 4, NumRec 8, RecLen 12.
  // Index header: FirstFree 0, NumberFree 4, NumPages 8, PageLen 12,
  // Root 16, NumKeys 22. The index file holds pages 1 and 2 of both.
  // clang-format off
  const Case cases[] = {
      {"more free than records", "SONDRIX.DAT", 0,
       Le32(1) + Le32(3) + Le32(2), 10430},
      {"free count negative", "SONDRIX.DAT", 4, Le32(-1) + Le32(kMax), 10430},
      {"record count negative", "SONDRIX.DAT", 8, Le32(-1), 10430},
      {"free chain past the records", "SONDRIX.DAT", 0,
       Le32(5) + Le32(1) + Le32(2), 10430},
      {"free chain empty, count 1", "SONDRIX.DAT", 0,
       Le32(-1) + Le32(1) + Le32(2), 10430},
      {"free chain 1, count 0", "SONDRIX.DAT", 0, Le32(1) + Le32(0), 10430},
      {"record length 20", "SONDRIX.DAT", 12, Le32(20), 10430},
      {"pages past the file", "SONDRIX.IX", 8, Le32(3), 10010},
      {"page count 7FFFFFFFh", "SONDRIX.IX", PageLen1 + 8, Le32(kMax), 10010},
      {"page count negative", "SONDRIX.IX", 8, Le32(-1), 10010},
      {"more free than pages", "SONDRIX.IX", 0,
       Le32(1) + Le32(3) + Le32(2), 10010},
      {"free chain at page 0", "SONDRIX.IX", 0,
       Le32(0) + Le32(1) + Le32(2), 10010},
      {"root past the pages", "SONDRIX.IX", PageLen1 + 8,
       Le32(2) + Le32(PageLen2) + Le32(3), 10010},
      {"key count negative", "SONDRIX.IX", 22, Le32(-1), 10010},
  };
  // clang-format on
  for (const Case& c : cases) {
    MakeSondrix();
    // Makes room for pages 1 and 2, 3 * 5158 = 15474 bytes, so a case with NumPages 2 is refused
    // for its other values and not for a short file. NumPages 3 would need 20632 bytes.
    fs::resize_file("SONDRIX.IX", 3 * (PageLen1 + PageLen2));
    Patch(c.file, c.offset, c.values);
    Fileblock fb = nullptr;
    OpenFileblock(fb, "SONDRIX");
    EXPECT_FALSE(IsamStatus.Ok) << c.what;
    EXPECT_EQ(IsamStatus.Error, c.error) << c.what;
    if (fb != nullptr) {
      // Opened all the same: what the values would lead to.
      EXPECT_GE(UsedRecCount(fb), 0) << c.what;
      for (int n = 0; n < PageSize + 1; ++n) {
        // The letters repeat after 26 keys, which index 2 takes because it allows duplicates.
        AddKey(fb, 2, n + 1, std::string(1, static_cast<char>('A' + n % 26)));
      }
      CloseFileblock(fb);
    }
    // Checked after a refusal too: an open that gives up part way must leave the page stack sound.
    EXPECT_EQ(PageStackFault(true), "") << c.what;
  }
}

TEST_F(FileblockOpenTest, AVariableHoldingAnOpenFileblockIsRefused) {
  Fileblock first = nullptr;
  OpenFileblock(first, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  Fileblock same = first;
  OpenFileblock(same, "SONDRIX");
  EXPECT_EQ(IsamStatus.Error, 10011);
  EXPECT_EQ(same, first);

  // The refusal concerns the variable, not the files: a null one opens the same pair again with a
  // descriptor of its own, which outlives the closing of the first.
  Fileblock second = nullptr;
  OpenFileblock(second, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_NE(second, first);
  CloseFileblock(first);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_TRUE(IsOpenFileblock(second));
  CloseFileblock(second);
  EXPECT_TRUE(IsamStatus.Ok);
}

TEST_F(FileblockOpenTest, ClosingWhatIsNotOpenIsRefused) {
  Fileblock fb = nullptr;
  CloseFileblock(fb);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10080);
}

TEST_F(FileblockOpenTest, OpenAndCloseWithoutAChangeWritesNothing) {
  const std::string data = FileBytes("SONDRIX.DAT");
  const std::string index = FileBytes("SONDRIX.IX");
  // The counts leave out the writes with which SetUp made the files.
  WatchIo();
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  CloseFileblock(fb);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(platform::IoCount("SONDRIX.DAT", IoOp::Write), 0u);
  EXPECT_EQ(platform::IoCount("SONDRIX.IX", IoOp::Write), 0u);
  EXPECT_EQ(platform::IoCount("SONDRIX.DAT", IoOp::Close), 1u);
  EXPECT_EQ(platform::IoCount("SONDRIX.IX", IoOp::Close), 1u);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
  EXPECT_EQ(FileBytes("SONDRIX.IX"), index);
}

// Records are read through a mapping of the data file; another program
// cutting the file short under an open Fileblock makes the records it took
// a read error, not the end of the process, and a reopened database is
// read as it now is.
TEST_F(FileblockOpenTest, RecordsCutAwayUnderneathAreAReadError) {
  constexpr int32_t Len = 5000;  // records over several memory pages
  Fileblock fb = nullptr;
  MakeFileblock(fb, "BIG", Len, 0, MakeKeyList({}));
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  for (const char* text : {"one", "two", "three", "four"}) {
    int32_t r = 0;
    AddRec(fb, r, RecordBytes(Len, text).data());
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }
  std::string got(Len, '?');
  GetRec(fb, 4, got.data());
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(got, RecordBytes(Len, "four"));
  fs::resize_file("BIG.DAT", 2 * Len + 100);
  GetRec(fb, 3, got.data());
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10070);
  GetRec(fb, 1, got.data());
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(got, RecordBytes(Len, "one"));
  // Written again, the slot reads back through the mapping once more.
  PutRec(fb, 3, RecordBytes(Len, "again").data());
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  GetRec(fb, 3, got.data());
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(got, RecordBytes(Len, "again"));
  CloseFileblock(fb);
}

TEST_F(FileblockOpenTest, AChangedFileblockIsClosedWithItsHeaders) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  int32_t r = 0;
  AddRec(fb, r, RecordBytes(40, "first").data());
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT")[20], 1);
  CloseFileblock(fb);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  const std::string data = FileBytes("SONDRIX.DAT");
  EXPECT_EQ(data.substr(0, 21), Le32(-1) + Le32(0) + Le32(1) + Le32(40) + Le32(2) + '\0');
  EXPECT_EQ(data.substr(40), RecordBytes(40, "first"));
}

TEST_F(FileblockOpenTest, ADriveNotReadyAtCloseKeepsTheFileblockOpen) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  WatchIo();
  // Each failure hits one close, which must refuse before it gives up either file; only then can
  // the close after the loop succeed with the same Fileblock.
  for (const char* file : {"SONDRIX.DAT", "SONDRIX.IX"}) {
    platform::FailIo(file, IoOp::Attributes, 1, ENOMEDIUM);
    CloseFileblock(fb);
    EXPECT_FALSE(IsamStatus.Ok) << file;
    EXPECT_EQ(IsamStatus.Error, 10110) << file;
    EXPECT_TRUE(IsOpenFileblock(fb)) << file;
  }
  CloseFileblock(fb);
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(fb, nullptr);
}

TEST_F(FileblockOpenTest, AFailedCloseStillClosesAndLeavesTheFileblockMarked) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  int32_t r = 0;
  AddRec(fb, r, RecordBytes(40, "first").data());
  ASSERT_TRUE(IsamStatus.Ok);
  WatchIo();
  // Set after AddRec, so the read that fails is the one CloseFileblock makes before clearing
  // InUse.
  platform::FailIo("SONDRIX.DAT", IoOp::Read, 1, EIO);  // the InUse byte
  CloseFileblock(fb);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10160);
  EXPECT_EQ(fb, nullptr);
  const std::string data = FileBytes("SONDRIX.DAT");
  EXPECT_EQ(data.substr(8, 4), Le32(1));  // the header was still written
  EXPECT_EQ(data[20], 1);
  // The failed close has set fb to null, so this open is refused for the InUse byte and not with
  // 10011 for the variable.
  OpenFileblock(fb, "SONDRIX");
  EXPECT_EQ(IsamStatus.Error, 10010);
}

TEST_F(FileblockOpenTest, AFailedHeaderWriteAtCloseLeavesInUseSet) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  AddKey(fb, 1, 1, "key");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  WatchIo();
  // Every write to the index file fails from here on, and InUse may be cleared only once the index
  // is written.
  platform::FailIoFrom("SONDRIX.IX", IoOp::Write, 1, EIO);
  // CloseFileblock sets fb to null, so the address is kept to compare with; it must not be
  // dereferenced after the close.
  const FileblockDescriptor* closed = fb;
  CloseFileblock(fb);
  EXPECT_EQ(IsamStatus.Error, 10160);
  EXPECT_EQ(FileBytes("SONDRIX.DAT")[20], 1);
  EXPECT_FALSE(IsOpenFileblock(closed));
  // The page that could not be written is not left to the freed descriptor.
  PageBuffer* b = LeastRecentlyUsed();
  // PageCount bounds the walk, not a null Next. A leftover Owner could equal the address of a
  // descriptor allocated later.
  for (int i = 0; i < PageCount(); ++i, b = b->Next()) {
    EXPECT_NE(b->Owner, closed) << "buffer " << i;
  }
}

TEST_F(FileblockOpenTest, CloseAllClosesEveryOpenFileblock) {
  Fileblock a = nullptr;
  Fileblock b = nullptr;
  OpenFileblock(a, "SONDRIX");
  OpenFileblock(b, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  CloseAllFileblocks();
  EXPECT_TRUE(IsamStatus.Ok);
  // CloseAllFileblocks is not handed a and b, so the test asks whether they are open instead of
  // expecting null.
  EXPECT_FALSE(IsOpenFileblock(a));
  EXPECT_FALSE(IsOpenFileblock(b));
}

TEST_F(FileblockOpenTest, CloseAllReportsTheFirstFailure) {
  Fileblock a = nullptr;
  Fileblock b = nullptr;
  OpenFileblock(a, "SONDRIX");
  OpenFileblock(b, "SONDRIX");
  int32_t r = 0;
  // Only a is changed. Whichever is closed second, the successful close of b must not wipe out the
  // error, and the failure of a must not keep b open.
  AddRec(a, r, RecordBytes(40, "first").data());
  ASSERT_TRUE(IsamStatus.Ok);
  WatchIo();
  platform::FailIo("SONDRIX.DAT", IoOp::Read, 1, EIO);
  CloseAllFileblocks();
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10160);
  EXPECT_FALSE(IsOpenFileblock(a));
  EXPECT_FALSE(IsOpenFileblock(b));
}

TEST_F(FileblockOpenTest, TheMultiUserEntryPointsOnlyClearTheStatus) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  for (void (*op)(Fileblock) : {LockFileblockForRead, UnlockFileblockForRead}) {
    // A stale failure is planted first, so that a call which leaves the status alone is noticed.
    IsamStatus.Ok = false;
    IsamStatus.Error = 10230;
    op(fb);
    EXPECT_TRUE(IsamStatus.Ok);
    EXPECT_EQ(IsamStatus.Error, 0);
  }
  IsamStatus.Ok = false;
  EXPECT_FALSE(FileblockIsShared(fb));
  EXPECT_TRUE(IsamStatus.Ok);
}

}  // namespace
}  // namespace isam::test
