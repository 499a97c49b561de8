#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/data_file.h"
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

constexpr int32_t kRecLen = 32;

// len must be at least 4, since the link is cleared whatever the length; the fill character starts
// at byte 4.
std::string Record(char fill, int32_t len = kRecLen) {
  std::string r(static_cast<size_t>(len), fill);
  std::memset(r.data(), 0, 4);  // a live record's DeletedLink
  return r;
}

class DataFileTest : public test::EngineTest {
 protected:
  int32_t Add(HandMadeFileblock& fb, char fill) {
    // If AddRec left n unset, the -7 would show in the caller's comparison.
    int32_t n = -7;
    AddRec(fb.get(), n, Record(fill).data());
    EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    return n;
  }
  // Leaves the status unchecked, so that tests can also use it for reads that must fail. The
  // buffer is kRecLen long, so it fits only Fileblocks of that record length.
  std::string Get(HandMadeFileblock& fb, int32_t n) {
    std::string r(kRecLen, '?');
    GetRec(fb.get(), n, r.data());
    return r;
  }
  // As an open Fileblock is left by OpenFileblock: InUse 0 on disk and not
  // yet written in this opening.
  static void AsOpened(HandMadeFileblock& fb) {
    // The byte on disk and the flag in memory have to be reset together: while the flag is true, a
    // change does not write the byte again.
    const uint8_t zero = 0;
    WriteIsamBlock(fb->DataFile, InUseOffset, 1, &zero);
    fb->InUseWritten = false;
  }
};

TEST_F(DataFileTest, RecordsAreNumberedFromOne) {
  HandMadeFileblock fb("T", kRecLen);
  EXPECT_EQ(UsedRecCount(fb.get()), 0);
  EXPECT_EQ(Add(fb, 'a'), 1);
  EXPECT_EQ(Add(fb, 'b'), 2);
  EXPECT_EQ(UsedRecCount(fb.get()), 2);
  std::string bytes = FileBytes("T.DAT");
  // The header slot and two records make 3 * 32 = 96 bytes; record 1 starts at byte 32 and record
  // 2 at byte 64.
  ASSERT_EQ(bytes.size(), 3u * kRecLen);
  EXPECT_EQ(bytes.substr(kRecLen, kRecLen), Record('a'));
  EXPECT_EQ(bytes.substr(2 * kRecLen), Record('b'));
  EXPECT_EQ(Get(fb, 2), Record('b'));
}

TEST_F(DataFileTest, DeletedRecordsChainLastInFirstOut) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  Add(fb, 'b');
  Add(fb, 'c');
  DeleteRec(fb.get(), 2);
  DeleteRec(fb.get(), 3);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(fb->Key(0).FirstFree, 3);
  EXPECT_EQ(fb->Key(0).NumberFree, 2);
  EXPECT_EQ(UsedRecCount(fb.get()), 1);
  std::string bytes = FileBytes("T.DAT");
  // Slot 3 was deleted last, so it heads the chain and links to slot 2, whose -1 ends the chain.
  // The adds below therefore get 3, then 2, and only then the new slot 4.
  EXPECT_EQ(Int32At(bytes, 3 * kRecLen), 2);
  EXPECT_EQ(Int32At(bytes, 2 * kRecLen), -1);
  // A deleted record keeps its stale contents behind the link.
  std::string stale = Get(fb, 2);
  EXPECT_EQ(Int32At(stale, 0), -1);
  EXPECT_EQ(stale.substr(4), Record('b').substr(4));

  EXPECT_EQ(Add(fb, 'd'), 3);
  EXPECT_EQ(Add(fb, 'e'), 2);
  EXPECT_EQ(Add(fb, 'f'), 4);
  EXPECT_EQ(fb->Key(0).FirstFree, -1);
  EXPECT_EQ(fb->Key(0).NumberFree, 0);
  EXPECT_EQ(UsedRecCount(fb.get()), 4);
  EXPECT_EQ(Get(fb, 2), Record('e'));
}

TEST_F(DataFileTest, GetRecReadsAnySlotThatExists) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  // Slot 0 can be read like a record and gives the header. Slot 2 lies just past the end and slot
  // -1 before the start, and both give 10070.
  std::string header = Get(fb, 0);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(header[InUseOffset], 1);
  Get(fb, 2);
  EXPECT_EQ(IsamStatus.Error, 10070);
  Get(fb, -1);
  EXPECT_EQ(IsamStatus.Error, 10070);
}

TEST_F(DataFileTest, RecordZeroIsRefusedWithoutTouchingTheFile) {
  HandMadeFileblock fb("T", kRecLen);
  // With InUseWritten false, a change that got past the number check would write the InUse byte
  // first. The empty event list thus shows that the number is checked before anything else reaches
  // the file.
  AsOpened(fb);
  test::WatchIo();
  PutRec(fb.get(), 0, Record('x').data());
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10130);
  DeleteRec(fb.get(), 0);
  EXPECT_EQ(IsamStatus.Error, 10135);
  EXPECT_TRUE(platform::IoEvents("T.DAT").empty());
  EXPECT_FALSE(fb->InUseWritten);
}

TEST_F(DataFileTest, PutRecBeyondTheLastSlotExtendsTheFileOnly) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  PutRec(fb.get(), 3, Record('z').data());
  ASSERT_TRUE(IsamStatus.Ok);
  // Record 3 makes the file four slots long, header included, but NumRec still counts just the one
  // record that AddRec made.
  EXPECT_EQ(fb->Key(0).NumRec, 1);
  EXPECT_EQ(FileBytes("T.DAT").size(), 4u * kRecLen);
  PutRec(fb.get(), 1, Record('y').data());
  EXPECT_EQ(Get(fb, 1), Record('y'));
}

TEST_F(DataFileTest, FirstChangeAfterOpeningMarksTheFileInUse) {
  HandMadeFileblock fb("T", kRecLen);
  AsOpened(fb);
  test::WatchIo();
  Add(fb, 'a');
  Add(fb, 'b');
  std::vector<IoEvent> writes;
  for (const IoEvent& e : platform::IoEvents("T.DAT")) {
    if (e.op == IoOp::Write) writes.push_back(e);
  }
  // The first Add writes the single InUse byte and then its record at 32; the second finds
  // InUseWritten set and writes only its record at 64.
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].position, InUseOffset);
  EXPECT_EQ(writes[0].bytes, 1u);
  EXPECT_EQ(writes[1].position, kRecLen);
  EXPECT_EQ(writes[2].position, 2 * kRecLen);
  EXPECT_EQ(platform::IoCount("T.DAT", IoOp::Flush), 1u);
  EXPECT_EQ(FileBytes("T.DAT")[InUseOffset], 1);
  EXPECT_TRUE(fb->InUseWritten);
}

// Each change refuses to run while the InUse byte could not be written, and
// the next change tries the byte again.
struct RefusedChange {
  // Ends the generated test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  void (*change)(Fileblock fb);
};

class InUseRefusalTest : public DataFileTest, public ::testing::WithParamInterface<RefusedChange> {};

TEST_P(InUseRefusalTest, NoChangeReachesTheFileBeforeTheByte) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  AsOpened(fb);
  const std::string before = FileBytes("T.DAT");
  test::WatchIo();
  // After AsOpened the first write is the one for the InUse byte, so this fault hits the byte and
  // not the record.
  platform::FailIo("T.DAT", IoOp::Write, 1, EIO);
  GetParam().change(fb.get());
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_FALSE(fb->InUseWritten);
  EXPECT_EQ(FileBytes("T.DAT"), before);
  EXPECT_EQ(fb->Key(0).NumRec, 1);
  EXPECT_EQ(fb->Key(0).FirstFree, -1);

  // The fault is used up by now. The status is not cleared in between, so the change itself has to
  // replace the earlier 10140.
  GetParam().change(fb.get());
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_TRUE(fb->InUseWritten);
  EXPECT_EQ(FileBytes("T.DAT")[InUseOffset], 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, InUseRefusalTest,
                         ::testing::Values(RefusedChange{"AddRec",
                                                         [](Fileblock fb) {
                                                           int32_t n = 0;
                                                           AddRec(fb, n, Record('n').data());
                                                         }},
                                           RefusedChange{"PutRec",
                                                         [](Fileblock fb) { PutRec(fb, 1, Record('p').data()); }},
                                           RefusedChange{"DeleteRec", [](Fileblock fb) { DeleteRec(fb, 1); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFileTest, FailedAppendIsUndoneAndAReusedSlotStaysOffTheChain) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  Add(fb, 'b');
  test::WatchIo();
  platform::FailIo("T.DAT", IoOp::Write, 1, ENOSPC);
  int32_t n = 0;
  AddRec(fb.get(), n, Record('c').data());
  EXPECT_EQ(IsamStatus.Error, 10075);
  // The new slot's number is given back when its write fails, so NumRec returns to 2.
  EXPECT_EQ(fb->Key(0).NumRec, 2);
  EXPECT_EQ(UsedRecCount(fb.get()), 2);

  DeleteRec(fb.get(), 1);
  // The fault counts writes from here on, so the link that DeleteRec has just written does not use
  // it up. AddRec takes slot 1 off the chain before writing it and does not put it back on
  // failure.
  platform::FailIo("T.DAT", IoOp::Write, 1, ENOSPC);
  AddRec(fb.get(), n, Record('d').data());
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(fb->Key(0).FirstFree, -1);
  EXPECT_EQ(fb->Key(0).NumberFree, 0);
  EXPECT_EQ(fb->Key(0).NumRec, 2);
}

// A record longer than one transfer goes in two: a disk that fills after
// the first leaves part of the record, which the failed add takes back.
TEST_F(DataFileTest, AnAppendTheDiskCutShortLeavesNothingAfterTheLastRecord) {
  constexpr int32_t kLong = 70000;
  HandMadeFileblock fb("T", kLong);
  int32_t n = 0;
  AddRec(fb.get(), n, Record('a', kLong).data());
  ASSERT_TRUE(IsamStatus.Ok);
  test::WatchIo();
  platform::FailIo("T.DAT", IoOp::Write, 2, ENOSPC);
  AddRec(fb.get(), n, Record('b', kLong).data());
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(std::filesystem::file_size("T.DAT"), 2u * kLong);
}

TEST_F(DataFileTest, FailedLinkReadLeavesTheChainAlone) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  DeleteRec(fb.get(), 1);
  test::WatchIo();
  // AddRec has to read the link in slot 1 to learn the next head of the chain. Without it nothing
  // is written and slot 1 stays the head.
  platform::FailIo("T.DAT", IoOp::Read, 1, EIO);
  int32_t n = 0;
  AddRec(fb.get(), n, Record('b').data());
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(fb->Key(0).FirstFree, 1);
  EXPECT_EQ(fb->Key(0).NumberFree, 1);
  EXPECT_EQ(platform::IoCount("T.DAT", IoOp::Write), 0u);
}

TEST_F(DataFileTest, FailedFreeSlotLeavesTheChainAlone) {
  HandMadeFileblock fb("T", kRecLen);
  Add(fb, 'a');
  test::WatchIo();
  platform::FailIo("T.DAT", IoOp::Write, 1, ENOSPC);
  DeleteRec(fb.get(), 1);
  EXPECT_EQ(IsamStatus.Error, 10075);
  // The slot joins the chain in memory only once its link is on disk; otherwise FirstFree would
  // lead to a slot without a valid link.
  EXPECT_EQ(fb->Key(0).FirstFree, -1);
  EXPECT_EQ(fb->Key(0).NumberFree, 0);
  EXPECT_TRUE(fb->Key(0).HeaderModified);
}

TEST_F(DataFileTest, LongRecordsMoveInTwoPieces) {
  constexpr int32_t kLong = 70000;
  HandMadeFileblock fb("T", kLong);
  std::string rec = Record('L', kLong);
  // A different last byte shows that the second piece, 70000 - 65520 = 4480 bytes, ends up in its
  // right place.
  rec[kLong - 1] = 'E';
  test::WatchIo();
  int32_t n = 0;
  AddRec(fb.get(), n, rec.data());
  ASSERT_TRUE(IsamStatus.Ok);
  std::string back(kLong, '\0');
  GetRec(fb.get(), n, back.data());
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(back, rec);
  std::vector<uint32_t> writes, reads;
  for (const IoEvent& e : platform::IoEvents("T.DAT")) {
    if (e.op == IoOp::Write) writes.push_back(e.bytes);
    if (e.op == IoOp::Read) reads.push_back(e.bytes);
  }
  EXPECT_EQ(writes, (std::vector<uint32_t>{65520, 4480}));
  EXPECT_EQ(reads, (std::vector<uint32_t>{65520, 4480}));
}

TEST_F(DataFileTest, RecordPositionsAreComputedIn64Bits) {
  HandMadeFileblock fb("BIG", 2439);
  const int32_t n = 1'000'000;  // 2 439 000 000 bytes in: past 2^31
  PutRec(fb.get(), n, Record('x', 2439).data());
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(std::filesystem::file_size("BIG.DAT"), static_cast<uintmax_t>(int64_t{n + 1} * 2439));
}

TEST_F(DataFileTest, DataHeaderLayout) {
  HandMadeFileblock fb("T", 2439, {{55, 1}, {55, 1}, {55, 1}});
  KeyDescriptor& d = fb->Key(0);
  d.FirstFree = 7;
  d.NumberFree = 2;
  d.NumRec = 0x01020304;
  WriteHeader(*fb, 0, 0);
  ASSERT_TRUE(IsamStatus.Ok);
  std::string bytes = FileBytes("T.DAT");
  ASSERT_EQ(bytes.size(), 2439u);
  EXPECT_EQ(bytes.substr(0, 21), std::string("\x07\0\0\0\x02\0\0\0\x04\x03\x02\x01\x87\x09\0\0"
                                             "\x03\0\0\0\0",
                                             21));
  EXPECT_EQ(bytes.substr(21), std::string(2439 - 21, '\0'));

  d = KeyDescriptor{};
  fb->KeyCount = 0;
  uint8_t in_use = 9;
  ReadHeader(*fb, 0, in_use);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(in_use, 0);
  EXPECT_EQ(fb->KeyCount, 3);
  EXPECT_EQ(d.FirstFree, 7);
  EXPECT_EQ(d.NumberFree, 2);
  EXPECT_EQ(d.NumRec, 0x01020304);
  EXPECT_EQ(d.RecLen, 2439);
}

}  // namespace
}  // namespace isam
