// The record journal: each write into a slot the data file holds is
// journaled first, and the next open completes a write that a kill cut
// short, and nothing else: an entry that does not check out or does not
// fit the data file is never applied, and a properly closed data file is
// never touched.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/lifecycle/lifecycle_support.h"
#include "platform/iofault.h"

namespace isam::test {
namespace {

namespace fs = std::filesystem;
using platform::IoOp;

constexpr int32_t RecLen = 40;

std::string Entry(int32_t rec_len, int32_t slot, const std::string& bytes) {
  return JournalEntry(rec_len, slot, bytes);
}

std::string Rec(std::string_view text) { return RecordBytes(RecLen, text); }

class JournalTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(8), 8);
    Fileblock fb = nullptr;
    MakeFileblock(fb, "SONDRIX", RecLen, 1, MakeKeyList({{10, 1}}));
    int32_t r = 0;
    for (const char* text : {"one", "two", "three"}) AddRec(fb, r, Rec(text).data());
    CloseFileblock(fb);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    closed_ = FileBytes("SONDRIX.DAT");
  }
  void TearDown() override {
    CloseAllFileblocks();
    EngineTest::TearDown();
  }

  // The files a kill in the middle of rewriting record 2 as "TWO!" leaves:
  // the data file marked in use, record 2 half new.
  std::string KilledInTheMiddleOfRecord2() {
    std::string data = closed_;
    data[20] = 1;
    data.replace(2 * RecLen, RecLen / 2, Rec("TWO!").substr(0, RecLen / 2));
    WriteFile("SONDRIX.DAT", data);
    return data;
  }

  // Opens SONDRIX as start-up would: a data file left in use gives 10010.
  int16_t OpenError() {
    Fileblock fb = nullptr;
    OpenFileblock(fb, "SONDRIX");
    const int16_t error = IsamStatus.Error;
    if (IsamStatus.Ok) CloseFileblock(fb);
    return error;
  }

  std::string closed_;  // SONDRIX.DAT after the first close
};

TEST_F(JournalTest, EachRecordWriteGoesToTheJournalFirstAndTheJournalStays) {
  Fileblock fb = nullptr;
  WatchIo();
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  PutRec(fb, 2, Rec("TWO!").data());
  EXPECT_EQ(FileBytes("SONDRIX.JNL"), Entry(RecLen, 2, Rec("TWO!")));
  DeleteRec(fb, 3);
  // A shorter entry over a longer one: the rest is left and means nothing.
  EXPECT_EQ(FileBytes("SONDRIX.JNL").substr(0, 24), Entry(RecLen, 3, Le32(-1)));
  ASSERT_TRUE(IsamStatus.Ok);
  // The make made the file, as long as the longest entry, and it stayed;
  // the open gives it its blocks again, then each change writes once.
  EXPECT_EQ(platform::IoCount("SONDRIX.JNL", IoOp::Create), 0u);
  EXPECT_EQ(platform::IoCount("SONDRIX.JNL", IoOp::Allocate), 1u);
  EXPECT_EQ(platform::IoCount("SONDRIX.JNL", IoOp::Write), 2u);
  for (const platform::IoEvent& e : platform::IoEvents("SONDRIX.JNL")) {
    if (e.op != IoOp::Write) continue;
    EXPECT_EQ(e.bytes, Entry(RecLen, 2, Rec("TWO!")).size());  // the first
    break;
  }
  CloseFileblock(fb);
  ASSERT_TRUE(IsamStatus.Ok);
  // Every write has returned: the entry goes, the file stays.
  EXPECT_TRUE(JournalHoldsNoEntry("SONDRIX.JNL", RecLen));
}

TEST_F(JournalTest, ARecordWriteCutShortIsCompletedAtTheNextOpen) {
  std::string data = KilledInTheMiddleOfRecord2();
  WriteFile("SONDRIX.JNL", Entry(RecLen, 2, Rec("TWO!")));
  EXPECT_EQ(OpenError(), 10010);  // still to be rebuilt, now from whole records
  data.replace(2 * RecLen, RecLen, Rec("TWO!"));
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
  // Done again it would change nothing: it may stay until an open succeeds.
  EXPECT_EQ(OpenError(), 10010);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
}

TEST_F(JournalTest, AnEntryThatDoesNotCheckOutOrFitIsNotApplied) {
  const std::string good = Entry(RecLen, 2, Rec("TWO!"));
  std::string flipped = good;
  flipped[30] ^= 1;
  struct Case {
    const char* what;
    std::string journal;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut in its head", good.substr(0, 10)},
      {"cut before its check", good.substr(0, good.size() - 1)},
      {"another tag", "JNL2" + good.substr(4)},
      {"a flipped byte", flipped},
      {"another record length", Entry(RecLen + 1, 2, Rec("TWO!"))},
      {"slot 0, the header", Entry(RecLen, 0, Rec("TWO!"))},
      {"a negative slot", Entry(RecLen, -1, Rec("TWO!"))},
      {"no bytes", Entry(RecLen, 2, "")},
      {"more bytes than a record", Entry(RecLen, 2, Rec("TWO!") + "x")},
      {"a slot past the end of the file", Entry(RecLen, 5, Rec("far"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = KilledInTheMiddleOfRecord2();
    WriteFile("SONDRIX.JNL", c.journal);
    EXPECT_EQ(OpenError(), 10010);
    EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
  }
}

TEST_F(JournalTest, AWriteAtTheEndOfTheFileIsCompleted) {
  std::string data = closed_;
  data[20] = 1;
  WriteFile("SONDRIX.DAT", data + Rec("four").substr(0, 7));  // an append cut short
  WriteFile("SONDRIX.JNL", Entry(RecLen, 4, Rec("four")));
  EXPECT_EQ(OpenError(), 10010);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data + Rec("four"));
}

// Past the last record there is nothing old to tear: an add there writes
// the record alone, and one into a deleted record's slot is journaled.
TEST_F(JournalTest, OnlyAnAddIntoADeletedSlotIsJournaled) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  WatchIo();
  int32_t r = 0;
  AddRec(fb, r, Rec("four").data());
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(platform::IoCount("SONDRIX.JNL", IoOp::Write), 0u);
  DeleteRec(fb, 2);
  AddRec(fb, r, Rec("again").data());
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(FileBytes("SONDRIX.JNL"), Entry(RecLen, 2, Rec("again")));
  EXPECT_EQ(platform::IoCount("SONDRIX.JNL", IoOp::Write), 2u);
  CloseFileblock(fb);
  ASSERT_TRUE(IsamStatus.Ok);
  std::string data = closed_;
  data.replace(2 * RecLen, RecLen, Rec("again"));
  EXPECT_EQ(FileBytes("SONDRIX.DAT").substr(RecLen), data.substr(RecLen) + Rec("four"));
}

TEST_F(JournalTest, AProperlyClosedDataFileIsNeverChanged) {
  WriteFile("SONDRIX.JNL", Entry(RecLen, 2, Rec("TWO!")));
  EXPECT_EQ(OpenError(), 0);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), closed_);
  EXPECT_TRUE(JournalHoldsNoEntry("SONDRIX.JNL", RecLen));
}

// Made, then killed before the first close: the header holds no record
// length yet, so an entry is held to what a rebuild can take.
TEST_F(JournalTest, BesideAHeaderNeverWrittenOnlyARebuildableRecordLengthIsApplied) {
  for (const int32_t rec_len : {RecLen, 70000}) {
    SCOPED_TRACE(rec_len);
    std::string made(static_cast<size_t>(rec_len), '\0');
    made[20] = 1;
    WriteFile("SONDRIX.DAT", made);
    const std::string rec = RecordBytes(rec_len, "first");
    WriteFile("SONDRIX.JNL", Entry(rec_len, 1, rec));
    EXPECT_EQ(OpenError(), 10010);
    EXPECT_EQ(FileBytes("SONDRIX.DAT") == made + rec, rec_len == RecLen);
  }
}

TEST_F(JournalTest, MakingAFileblockLeavesNoOldJournalBehind) {
  WriteFile("SONDRIX.JNL", Entry(RecLen, 1, Rec("old")));
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", RecLen, 1, MakeKeyList({{10, 1}}));
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_TRUE(JournalHoldsNoEntry("SONDRIX.JNL", RecLen));
  CloseFileblock(fb);
  fs::remove("SONDRIX.JNL");
  // One that cannot be erased could be replayed into the new data file:
  // the make is refused before it touches a file.
  const std::string data = FileBytes("SONDRIX.DAT");
  fs::create_directory("SONDRIX.JNL");
  MakeFileblock(fb, "SONDRIX", RecLen, 1, MakeKeyList({{10, 1}}));
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheChange) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  const std::string before = FileBytes("SONDRIX.DAT");
  WatchIo();
  platform::FailIo("SONDRIX.JNL", IoOp::Write, 1, EIO);
  PutRec(fb, 2, Rec("TWO!").data());
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(platform::IoCount("SONDRIX.DAT", IoOp::Write), 1u);  // the InUse byte only
  EXPECT_EQ(FileBytes("SONDRIX.DAT").substr(RecLen), before.substr(RecLen));
}

// The journal's room is taken when the Fileblock is opened: a disk that
// is full by the time of a change cannot stop its journal entry.
TEST_F(JournalTest, AFullDiskStopsTheOpenThatMakesTheJournalAndNoChangeAfterIt) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok);
  CloseFileblock(fb);
  WatchIo();
  platform::FailDiskFrom(1, ENOSPC);
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  PutRec(fb, 2, Rec("TWO!").data());
  DeleteRec(fb, 3);
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  CloseFileblock(fb);
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;

  fs::remove("SONDRIX.JNL");
  WatchIo();
  platform::FailDiskFrom(1, ENOSPC);
  OpenFileblock(fb, "SONDRIX");
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(fb, nullptr);
}

}  // namespace
}  // namespace isam::test
