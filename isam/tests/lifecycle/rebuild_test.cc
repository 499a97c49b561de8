// Rebuilding a Fileblock from its data: live records copied densely in
// their old order, every index built anew, duplicates refused into the
// report file, and the files each failure leaves behind.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/descriptors.h"
#include "isam/isam.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/common/tree_checker.h"
#include "isam/tests/lifecycle/lifecycle_support.h"
#include "platform/iofault.h"
#include "platform/memory.h"
#include "tests/support/crash_sweep.h"

namespace isam::test {
namespace {

namespace fs = std::filesystem;
using platform::IoOp;

constexpr int32_t RecLen = 32;

// Records hold "first|second": key 1 is the first part, key 2 the second,
// key 3 the whole text.
std::string TestKey(const void* rec, int k) {
  const char* text = static_cast<const char*>(rec) + 4;
  const std::string s(text, ::strnlen(text, RecLen - 4));
  const size_t bar = s.find('|');
  if (k == 1) return s.substr(0, bar);
  if (k == 2) return bar == std::string::npos ? "" : s.substr(bar + 1);
  return s;
}

// A data file as an earlier run left it, marked in use: a header slot
// (the copy skips it), then the records.
std::string DataFileOf(const std::vector<std::string>& records) {
  std::string file = Le32(-1) + Le32(0) + Le32(static_cast<int32_t>(records.size())) + Le32(RecLen) + Le32(3) + '\x01';
  file.resize(RecLen, '\0');
  for (const std::string& r : records) file += r;
  return file;
}

// The same file as a rebuild sets it aside as the save file: its InUse
// byte is the rebuild's mark, 2.
std::string SetAside(std::string data) {
  data[20] = 2;
  return data;
}

std::string Rec(std::string_view text, int32_t link = 0) { return RecordBytes(RecLen, text, link); }

// The data file a rebuild leaves: a closed header, then the records.
std::string RebuiltDataFile(const std::vector<std::string>& records, int32_t first_free = -1, int32_t number_free = 0,
                            char in_use = '\0') {
  std::string file = Le32(first_free) + Le32(number_free) + Le32(static_cast<int32_t>(records.size())) + Le32(RecLen) +
                     Le32(3) + in_use;
  file.resize(RecLen, '\0');
  for (const std::string& r : records) file += r;
  return file;
}

// The data file of a rebuild that gave up: its header is written, but it
// stays marked for the next open to ask for a rebuild.
std::string UnfinishedDataFile(const std::vector<std::string>& records) {
  return RebuiltDataFile(records, -1, 0, '\1');
}

const KeyList AllDup = MakeKeyList({{10, 1}, {10, 1}, {20, 1}});
const KeyList UniqueSecond = MakeKeyList({{10, 1}, {10, 0}, {20, 1}});

class RebuildTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(16), 16);
    // Room for the rebuild's two record buffers.
    platform::SetFreeMemoryForTests(1 << 20);
  }
  void TearDown() override {
    CloseFileblock(fb_);
    EngineTest::TearDown();
  }

  void Rebuild(const KeyList& keys = AllDup, std::string_view name = "SONDRIX") {
    RebuildFileblock(name, RecLen, 3, keys, TestKey);
  }

  // Opens the rebuilt Fileblock; the test fails when it cannot be opened.
  void OpenRebuilt() {
    OpenFileblock(fb_, "SONDRIX");
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }

  // The entries of index k, whose tree must be sound.
  std::vector<Entry> Entries(int k) {
    EXPECT_TRUE(TreeIsSound(*fb_, k));
    return TreeEntries(*fb_, k);
  }

  Fileblock fb_ = nullptr;
};

TEST_F(RebuildTest, AFileblockWithoutRecordsBecomesAnEmptyValidOne) {
  WriteFile("SONDRIX.DAT", DataFileOf({}));
  WriteFile("SONDRIX.IX", "damaged beyond repair");
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({}));
  EXPECT_FALSE(fs::exists("SONDRIX.SAV"));
  EXPECT_FALSE(fs::exists("SONDRIX.MSG"));
  OpenRebuilt();
  EXPECT_EQ(UsedRecCount(fb_), 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(fb_->Key(k).Root, 0) << k;
}

TEST_F(RebuildTest, DeletedRecordsAreDroppedAndTheRestNumberedDensely) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|x"), Rec("b|x", -1), Rec("c|y"), Rec("d|x", 2), Rec("e|x")}));
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("a|x"), Rec("c|y"), Rec("e|x")}));
  EXPECT_FALSE(fs::exists("SONDRIX.MSG"));  // duplicates allowed everywhere
  OpenRebuilt();
  EXPECT_EQ(Entries(1), (std::vector<Entry>{{"a", 1}, {"c", 2}, {"e", 3}}));
  EXPECT_EQ(Entries(2), (std::vector<Entry>{{"x", 1}, {"x", 3}, {"y", 2}}));
  EXPECT_EQ(Entries(3), (std::vector<Entry>{{"a|x", 1}, {"c|y", 2}, {"e|x", 3}}));
}

TEST_F(RebuildTest, ManyRecordsGiveSoundIndexesOfEveryLiveRecord) {
  std::vector<std::string> records;
  std::vector<Entry> expected;
  int32_t live = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "n" + std::to_string(2000 - i);  // descending
    const bool deleted = i % 7 == 3;
    records.push_back(Rec(name + "|k", deleted ? 1 : 0));
    if (!deleted) expected.insert(expected.begin(), {name, ++live});
  }
  WriteFile("SONDRIX.DAT", DataFileOf(records));
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  OpenRebuilt();
  ASSERT_EQ(UsedRecCount(fb_), live);
  EXPECT_EQ(Entries(1), expected);
  EXPECT_EQ(Entries(2).size(), expected.size());
}

TEST_F(RebuildTest, AnEmptyKeyIsLeftOutOfItsIndexOnly) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|x"), Rec("b"), Rec("|z")}));
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  OpenRebuilt();
  EXPECT_EQ(Entries(1), (std::vector<Entry>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(Entries(2), (std::vector<Entry>{{"x", 1}, {"z", 3}}));
  EXPECT_EQ(Entries(3), (std::vector<Entry>{{"a|x", 1}, {"b", 2}, {"|z", 3}}));
}

TEST_F(RebuildTest, ASaveFileLeftBehindIsTheOldDataEvenBesideANewerDataFile) {
  WriteFile("SONDRIX.SAV", SetAside(DataFileOf({Rec("old|1"), Rec("older|2")})));
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("newer|3")}));
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("old|1"), Rec("older|2")}));
  EXPECT_FALSE(fs::exists("SONDRIX.SAV"));
}

TEST_F(RebuildTest, ASaveFileAloneIsTakenWhenTheDataFileIsGone) {
  WriteFile("SONDRIX.SAV", SetAside(DataFileOf({Rec("old|1")})));
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("old|1")}));
}

// A save file no rebuild set aside is not old data: the rebuild takes it
// for none and leaves it, and the data file beside it, as they are.
TEST_F(RebuildTest, ASaveFileNoRebuildLeftIsNeitherTakenNorChanged) {
  const std::string set_aside = SetAside(DataFileOf({Rec("old|1")}));
  std::string other_length = SetAside(DataFileOf({}));
  other_length.replace(12, 4, Le32(RecLen + 1));
  struct Case {
    const char* what;
    std::string save;
    bool data_closed;  // beside a properly closed data file
  };
  const Case cases[] = {
      {"garbage of 100 bytes", std::string(100, '\x5a'), false},
      {"a copy of a data file", DataFileOf({Rec("old|1")}), false},
      {"another record length", other_length, false},
      {"cut within its header", set_aside.substr(0, 20), false},
      {"set aside, beside a closed data file", set_aside, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = DataFileOf({Rec("new|2")});
    if (c.data_closed) data[20] = 0;
    WriteFile("SONDRIX.DAT", data);
    WriteFile("SONDRIX.SAV", c.save);
    EXPECT_EQ(FindSaveFile("SONDRIX", RecLen), SaveFile::Foreign);
    Rebuild();
    EXPECT_EQ(IsamStatus.Error, 10410);
    EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
    EXPECT_EQ(FileBytes("SONDRIX.SAV"), c.save);
  }
  fs::remove("SONDRIX.SAV");
  EXPECT_EQ(FindSaveFile("SONDRIX", RecLen), SaveFile::None);
}

// The mark and the record length are what a rebuild leaves on the file it
// sets aside; what the records hold is the copy's to take or skip, so a
// damaged data file set aside is resumed as any other, every live record
// it can read recovered.
TEST_F(RebuildTest, ASaveFileItsRebuildMarkedIsTakenWhateverItsRecordsHold) {
  const std::vector<std::string> live = {Rec("a|1"), Rec("b|2"), Rec("c|3")};
  std::string link_out_of_range = SetAside(DataFileOf({live[0], Rec("gone", 999999), live[1], live[2]}));
  std::string cut_short = SetAside(DataFileOf({live[0], live[1], live[2], Rec("d|4"), Rec("e|5")}));
  cut_short.resize(4 * RecLen + RecLen / 2);  // NumRec 5: the header, three records and a half
  struct Case {
    const char* what;
    std::string save;
    std::vector<std::string> recovered;
  };
  const Case cases[] = {
      {"a deleted slot's link out of range", link_out_of_range, live},
      {"cut short of the records it counts", cut_short, live},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool beside_half_built : {false, true}) {
      fs::remove("SONDRIX.DAT");
      if (beside_half_built) WriteFile("SONDRIX.DAT", UnfinishedDataFile({live[0]}));
      WriteFile("SONDRIX.SAV", c.save);
      EXPECT_EQ(FindSaveFile("SONDRIX", RecLen), SaveFile::UnfinishedRebuild);
      Rebuild();
      ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
      EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile(c.recovered));
      EXPECT_FALSE(fs::exists("SONDRIX.SAV"));
    }
  }
}

// A marked save file cut within its header slot is still the rebuild's, but
// the rebuild cannot read slot 0: it gives up with the read error and keeps
// the save file as it is, for the user to take away.
TEST_F(RebuildTest, AMarkedSaveFileCutWithinItsHeaderSlotIsKept) {
  const std::string save = SetAside(DataFileOf({Rec("a|1")})).substr(0, RecLen - 1);
  WriteFile("SONDRIX.SAV", save);
  EXPECT_EQ(FindSaveFile("SONDRIX", RecLen), SaveFile::UnfinishedRebuild);
  Rebuild();
  EXPECT_EQ(IsamStatus.Error, 10070);
  EXPECT_EQ(FileBytes("SONDRIX.SAV"), save);
}

// Killed while rewriting record 2, nothing opened the files since.
TEST_F(RebuildTest, ARecordWriteCutShortIsCompletedBeforeTheRecordsAreCopied) {
  const std::string torn = Rec("b|new").substr(0, 6) + Rec("c|old").substr(6);  // "b|old"
  WriteFile("SONDRIX.DAT", UnfinishedDataFile({Rec("a|x"), torn}));
  WriteFile("SONDRIX.JNL", JournalEntry(RecLen, 2, Rec("b|new")));
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("a|x"), Rec("b|new")}));
  EXPECT_TRUE(JournalHoldsNoEntry("SONDRIX.JNL", RecLen));  // the new data file's own
}

TEST_F(RebuildTest, TrailingBytesShorterThanARecordAreIgnored) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|x"), Rec("b|y")}) + "tail");
  Rebuild();
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("a|x"), Rec("b|y")}));
}

TEST_F(RebuildTest, ADuplicateIsReportedAndTakenOutOfDataAndIndexes) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|same"), Rec("b|other"), Rec("c|same")}));
  Rebuild(UniqueSecond);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(FileBytes("SONDRIX.MSG"), "Key same\r\n"
                                      "with the number 2 duplicate!\r\n"
                                      "Data record - Dump follows\r\n"
                                      "\r\n" +
                                          Rec("c|same") + "\r\n");
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("a|same"), Rec("b|other"), Rec("c|same", -1)}, 3, 1));
  OpenRebuilt();
  EXPECT_EQ(UsedRecCount(fb_), 2);
  EXPECT_EQ(Entries(1), (std::vector<Entry>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(Entries(2), (std::vector<Entry>{{"other", 2}, {"same", 1}}));
  EXPECT_EQ(Entries(3), (std::vector<Entry>{{"a|same", 1}, {"b|other", 2}}));
}

TEST_F(RebuildTest, EveryDuplicateOfOneRebuildGoesIntoOneReport) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|k"), Rec("b|k"), Rec("c|k")}));
  WriteFile("SONDRIX.MSG", "an older report, longer than this one will be");
  Rebuild(UniqueSecond);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  const std::string report_of_b = "Key k\r\nwith the number 2 duplicate!\r\nData record - Dump follows\r\n"
                                  "\r\n" +
                                  Rec("b|k") + "\r\n";
  std::string report_of_c = report_of_b;
  report_of_c.replace(report_of_c.find("b|k"), 3, "c|k");
  EXPECT_EQ(FileBytes("SONDRIX.MSG"), report_of_b + report_of_c);
}

TEST_F(RebuildTest, RefusalsBeforeAnythingIsTouched) {
  struct Case {
    const char* what;
    int32_t rec_len;
    bool data_file;
    int16_t error;
  };
  const Case cases[] = {
      {"record of 64K", 65536, true, 10412},
      {"no data and no save file", RecLen, false, 10410},
  };
  const std::string data = DataFileOf({Rec("a|x")});
  for (const Case& c : cases) {
    if (c.data_file) {
      WriteFile("SONDRIX.DAT", data);
    } else {
      fs::remove("SONDRIX.DAT");
    }
    RebuildFileblock("SONDRIX", c.rec_len, 3, AllDup, TestKey);
    EXPECT_FALSE(IsamStatus.Ok) << c.what;
    EXPECT_EQ(IsamStatus.Error, c.error) << c.what;
    if (c.data_file) {
      EXPECT_EQ(FileBytes("SONDRIX.DAT"), data) << c.what;
    }
    EXPECT_FALSE(fs::exists("SONDRIX.SAV")) << c.what;
    EXPECT_FALSE(fs::exists("SONDRIX.IX")) << c.what;
  }
}

TEST_F(RebuildTest, ARenameThatCannotReachTheSaveFileIsRefused) {
  const std::string data = DataFileOf({Rec("a|x")});
  WriteFile("SONDRIX.DAT", data);
  WatchIo();
  platform::FailIo("SONDRIX.DAT", IoOp::Rename, 1, EXDEV);
  Rebuild();
  EXPECT_EQ(IsamStatus.Error, 10410);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
}

TEST_F(RebuildTest, ASeparateSavePlaceIsReachedByCopyingWhenRenamingFails) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|x"), Rec("b|y")}));
  WriteFile("SONDRIX.IX", "old index");
  WatchIo();
  platform::FailIo("SONDRIX.DAT", IoOp::Rename, 1, EXDEV);
  Rebuild(AllDup, "SONDRIX;SONDRIX;SAFE");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(platform::IoCount("SONDRIX.IX", IoOp::Erase), 1u);
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), RebuiltDataFile({Rec("a|x"), Rec("b|y")}));
  EXPECT_FALSE(fs::exists("SAFE.SAV"));
  OpenRebuilt();
  EXPECT_EQ(Entries(1), (std::vector<Entry>{{"a", 1}, {"b", 2}}));
}

TEST_F(RebuildTest, TooLittleHeapLeavesTheOldDataInTheSaveFile) {
  const std::string data = DataFileOf({Rec("a|x")});
  WriteFile("SONDRIX.DAT", data);
  platform::SetFreeMemoryForTests(2 * RecLen - 1);
  Rebuild();
  EXPECT_EQ(IsamStatus.Error, 10411);
  EXPECT_EQ(platform::FreeMemory(), uint64_t{2 * RecLen - 1});
  EXPECT_EQ(FileBytes("SONDRIX.SAV"), SetAside(data));
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), UnfinishedDataFile({}));
}

TEST_F(RebuildTest, AFailureInTheCopyLeavesTheOldDataInTheSaveFile) {
  // Records are copied in runs of a transfer's worth; enough of them that
  // the third read of the save file comes after some were written.
  std::vector<std::string> records;
  for (int i = 0; i < 5000; ++i) records.push_back(Rec("r" + std::to_string(i) + "|x"));
  const std::string data = DataFileOf(records);
  WriteFile("SONDRIX.DAT", data);
  WatchIo();
  platform::FailIo("SONDRIX.SAV", IoOp::Read, 3, EIO);
  Rebuild();
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_NE(IsamStatus.Error, 0);
  EXPECT_EQ(FileBytes("SONDRIX.SAV"), SetAside(data));
  // The new data file holds the first records copied, still marked in use.
  const std::string rebuilt = FileBytes("SONDRIX.DAT");
  const int32_t copied = Int32At(rebuilt, 8);
  ASSERT_GT(copied, 0);
  ASSERT_LT(copied, 5000);
  EXPECT_EQ(rebuilt, UnfinishedDataFile({records.begin(), records.begin() + copied}));
}

// Runs of records and keys kept from the copy are a matter of speed only:
// with the heap too small for the keys, or for the runs too, the passes
// reading the records and one record at a time give the same files byte
// for byte.
TEST_F(RebuildTest, RunsOfRecordsAndKeptKeysLeaveTheSameFilesAsOneAtATime) {
  std::vector<std::string> records;
  for (int i = 0; i < 4500; ++i) {
    const std::string second = i % 7 == 0 ? "same" : "s" + std::to_string(i);
    records.push_back(Rec("r" + std::to_string(i % 900) + "|" + second, i % 11 == 0 ? 5 : 0));
  }
  const std::string data = DataFileOf(records) + "tail";
  const uint64_t heaps[] = {uint64_t{64} << 20, uint64_t{1} << 20, uint64_t{2} * RecLen};
  std::vector<std::string> results[3];
  for (int h = 0; h < 3; ++h) {
    WriteFile("SONDRIX.DAT", data);
    fs::remove("SONDRIX.MSG");
    platform::SetFreeMemoryForTests(heaps[h]);
    Rebuild(UniqueSecond);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    EXPECT_EQ(platform::FreeMemory(), heaps[h]) << "the heap is given back";
    results[h] = {FileBytes("SONDRIX.DAT"), FileBytes("SONDRIX.IX"), FileBytes("SONDRIX.MSG")};
  }
  EXPECT_FALSE(results[0][2].empty()) << "the duplicates were reported";
  for (int h = 1; h < 3; ++h) {
    for (int f = 0; f < 3; ++f) EXPECT_TRUE(results[0][f] == results[h][f]) << "heap " << heaps[h] << " file " << f;
  }
}

// The copy is written in runs that end at aligned file offsets; with a
// record length that divides no such offset, records are cut at every run's
// end and must still arrive whole and in order.
TEST_F(RebuildTest, RecordsCutAtTheEndsOfWriteRunsArriveWhole) {
  constexpr int32_t Len = 1000;
  std::vector<std::string> records;
  std::string live;
  for (int i = 0; i < 1200; ++i) {
    records.push_back(RecordBytes(Len, "r" + std::to_string(i) + "|x", i % 9 == 4 ? 7 : 0));
    if (i % 9 != 4) live += records.back();
  }
  const auto file = [&](int32_t count, char in_use, const std::string& body) {
    std::string f = Le32(-1) + Le32(0) + Le32(count) + Le32(Len) + Le32(3) + in_use;
    f.resize(Len, '\0');
    return f + body;
  };
  std::string all;
  for (const std::string& r : records) all += r;
  WriteFile("SONDRIX.DAT", file(1200, '\x01', all));
  RebuildFileblock("SONDRIX", Len, 3, AllDup, TestKey);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_TRUE(FileBytes("SONDRIX.DAT") == file(static_cast<int32_t>(live.size() / Len), '\0', live));
}

// Key 1 of KeyLen 1 cannot hold the two-character first part of "ab|x".
TEST_F(RebuildTest, AFailureInTheIndexPassLeavesAllRecordsInTheDataFile) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|x"), Rec("ab|y")}));
  Rebuild(MakeKeyList({{1, 1}, {10, 1}, {20, 1}}));
  EXPECT_EQ(IsamStatus.Error, 10125);
  EXPECT_FALSE(fs::exists("SONDRIX.SAV"));
  // Index 1 holds only "a": the files must not open as if it were whole.
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), UnfinishedDataFile({Rec("a|x"), Rec("ab|y")}));
  OpenFileblock(fb_, "SONDRIX");
  EXPECT_EQ(IsamStatus.Error, 10010);
}

TEST_F(RebuildTest, AReportThatCannotBeMadeStopsTheRebuild) {
  WriteFile("SONDRIX.DAT", DataFileOf({Rec("a|k"), Rec("b|k")}));
  fs::create_directory("SONDRIX.MSG");
  Rebuild(UniqueSecond);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_NE(IsamStatus.Error, 0);
  EXPECT_FALSE(fs::exists("SONDRIX.SAV"));
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), UnfinishedDataFile({Rec("a|k"), Rec("b|k")}));
}

// A rebuild killed at any of its file-changing calls, or part way through
// any of its writes, leaves the old data whole in the save file, or the
// records in a data file marked for a rebuild, or the finished files: the
// files never open as if closed properly with indexes short of records.
TEST_F(RebuildTest, AKillAtAnyMomentLeavesFilesThatRebuildToTheSameResult) {
  std::vector<std::string> records;
  std::vector<std::string> live;
  for (int i = 0; i < 150; ++i) {
    const std::string rec = Rec("r" + std::to_string(i % 40) + "|s" + std::to_string(i), i % 5 == 2 ? 3 : 0);
    records.push_back(rec);
    if (i % 5 != 2) live.push_back(rec);
  }
  const std::string data = DataFileOf(records);
  const auto start = [&] {
    for (const char* f : {"SONDRIX.IX", "SONDRIX.SAV"}) fs::remove(f);
    WriteFile("SONDRIX.DAT", data);
  };
  start();
  const auto work = [&] { Rebuild(); };
  const auto kills = testsupport::KillPoints(testsupport::ChangingCallsOf(work));
  ASSERT_GT(kills.size(), 20u);
  start();
  Rebuild();
  const std::string rebuilt_data = FileBytes("SONDRIX.DAT");
  const std::string rebuilt_index = FileBytes("SONDRIX.IX");
  ASSERT_EQ(rebuilt_data, RebuiltDataFile(live));
  for (const testsupport::Kill& kill : kills) {
    SCOPED_TRACE(::testing::PrintToString(kill));
    start();
    ASSERT_TRUE(testsupport::RunKilledAt(kill, work).killed);
    if (fs::exists("SONDRIX.SAV")) {
      EXPECT_TRUE(FileBytes("SONDRIX.SAV") == SetAside(data));
    } else {
      const std::string left = FileBytes("SONDRIX.DAT");
      OpenFileblock(fb_, "SONDRIX");
      if (IsamStatus.Ok) {
        EXPECT_TRUE(FileBytes("SONDRIX.IX") == rebuilt_index) << "opens with its indexes short";
        CloseFileblock(fb_);
      } else {
        EXPECT_EQ(IsamStatus.Error, 10010);
        EXPECT_TRUE(left == data || left == SetAside(data) || left.substr(RecLen) == rebuilt_data.substr(RecLen));
      }
    }
    Rebuild();
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    EXPECT_TRUE(FileBytes("SONDRIX.DAT") == rebuilt_data);
    EXPECT_TRUE(FileBytes("SONDRIX.IX") == rebuilt_index);
  }
}

}  // namespace
}  // namespace isam::test
