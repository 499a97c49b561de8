// Making a Fileblock: the names its files get, the exact bytes it leaves
// before and after the first close, and the arguments it refuses.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "isam/descriptors.h"
#include "isam/isam.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/lifecycle/lifecycle_support.h"
#include "platform/crash_point.h"
#include "platform/iofault.h"
#include "tests/support/crash_sweep.h"

namespace isam::test {
namespace {

namespace fs = std::filesystem;

// Blanks go from inside the name too. Without a semicolon both files share the name; a third part
// is dropped, and an empty second part stays empty instead of falling back to the first.
TEST(FileblockNames, SplitRemovesBlanksAndSplitsAtSemicolons) {
  struct Case {
    const char* name;
    const char* data;
    const char* index;
  };
  const Case cases[] = {
      {"SONDRIX", "SONDRIX", "SONDRIX"},
      {"DATA;INDEX", "DATA", "INDEX"},
      {" MY TAPES ", "MYTAPES", "MYTAPES"},
      {"A;B;C", "A", "B"},
      {"A;", "A", ""},
      {"C:\\DB.V2\\TAPES", "C:\\DB.V2\\TAPES", "C:\\DB.V2\\TAPES"},
  };
  for (const Case& c : cases) {
    const FileblockNames names = SplitFileblockName(c.name);
    EXPECT_EQ(names.data, c.data) << c.name;
    EXPECT_EQ(names.index, c.index) << c.name;
  }
}

// A dot counts only after the last slash or backslash, so the one in the directory DB.V2 stays. A
// name ending in a dot gets no second one, and an empty name becomes just the extension.
TEST(FileblockNames, ForceExtensionReplacesOnlyAFileExtension) {
  struct Case {
    const char* name;
    const char* result;
  };
  const Case cases[] = {
      {"TAPES", "TAPES.DAT"},
      {"TAPES.OLD", "TAPES.DAT"},
      {"TAPES.", "TAPES.DAT"},
      {"C:\\DB.V2\\TAPES", "C:\\DB.V2\\TAPES.DAT"},
      {"db.v2/TAPES", "db.v2/TAPES.DAT"},
      {"db.v2/TAPES.OLD", "db.v2/TAPES.DAT"},
      {"", ".DAT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForceExtension(c.name, "DAT"), c.result) << c.name;
  }
}

class FileblockMakeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(8), 8);
  }
};

TEST_F(FileblockMakeTest, NamesGiveTheseFiles) {
  struct Case {
    const char* name;
    const char* data_file;
    const char* index_file;
  };
  const Case cases[] = {
      {"DATA;INDEX", "DATA.DAT", "INDEX.IX"},
      {"db.v2/TAPES", "db.v2/TAPES.DAT", "db.v2/TAPES.IX"},
      {"TAPES.OLD", "TAPES.DAT", "TAPES.IX"},
      {" MY TAPES ", "MYTAPES.DAT", "MYTAPES.IX"},
  };
  fs::create_directory(scratch_ / "db.v2");
  for (const Case& c : cases) {
    Fileblock fb = nullptr;
    MakeFileblock(fb, c.name, 30, 1, MakeKeyList({{10, 1}}));
    ASSERT_TRUE(IsamStatus.Ok) << c.name << ": " << IsamStatus.Error;
    CloseFileblock(fb);
    EXPECT_TRUE(IsamStatus.Ok) << c.name;
    EXPECT_TRUE(fs::exists(scratch_ / c.data_file)) << c.name;
    EXPECT_TRUE(fs::exists(scratch_ / c.index_file)) << c.name;
  }
  EXPECT_FALSE(fs::exists(scratch_ / "db.DAT"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_ / "db.v2"), fs::directory_iterator()),
            3);  // the data and index files and the record journal
}

std::string DataHeader(int32_t first_free, int32_t number_free, int32_t num_rec, int32_t rec_len, int32_t key_count,
                       char in_use) {
  return Le32(first_free) + Le32(number_free) + Le32(num_rec) + Le32(rec_len) + Le32(key_count) + in_use;
}

std::string EmptyIndexHeader(int32_t page_len, char allow_dup) {
  return Le32(-1) + Le32(0) + Le32(0) + Le32(page_len) + Le32(0) + allow_dup + '\0' + Le32(0);
}

TEST_F(FileblockMakeTest, MadeFilesHoldTheseBytesBeforeAndAfterTheFirstClose) {
  struct Case {
    int32_t rec_len;
    int16_t key_count;
    KeyList keys;
    std::vector<int32_t> page_lens;  // of the indexes, in order
    size_t index_file_len;
  };
  // clang-format off
  const Case cases[] = {
      {2439, 3, MakeKeyList({{55, 1}, {55, 1}, {55, 1}}),
       {3974, 3974, 3974}, 11922},
      {21, 2, MakeKeyList({{10, 0}, {1, 1}}), {1184, 626}, 1810},
  };
  // clang-format on
  for (const Case& c : cases) {
    Fileblock fb = nullptr;
    // The second round makes SONDRIX over the longer files of the first, so the exact comparisons
    // also show that nothing of the old contents stays.
    MakeFileblock(fb, "SONDRIX", c.rec_len, c.key_count, c.keys);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    EXPECT_EQ(UsedRecCount(fb), 0);

    // Until the close, the header fields are in the descriptor alone and the file holds zeros but
    // for the open mark. A process that dies now leaves that mark, and the next open refuses the
    // Fileblock with 10010.
    std::string data(static_cast<size_t>(c.rec_len), '\0');
    data[20] = 1;
    EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
    EXPECT_EQ(FileBytes("SONDRIX.IX"), std::string(c.index_file_len, '\0'));

    CloseFileblock(fb);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    EXPECT_EQ(fb, nullptr);
    data.replace(0, 21, DataHeader(-1, 0, 0, c.rec_len, c.key_count, 0));
    EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
    std::string index(c.index_file_len, '\0');
    // The header of index k starts where the pages of the indexes before it end, for example at 0
    // and 1184 in the second case. c.keys counts from 1 like the indexes, page_lens from 0.
    size_t offset = 0;
    for (int k = 1; k <= c.key_count; ++k) {
      const int32_t page_len = c.page_lens[static_cast<size_t>(k - 1)];
      const char dup = static_cast<char>(c.keys[static_cast<size_t>(k)].AllowDup);
      index.replace(offset, 26, EmptyIndexHeader(page_len, dup));
      offset += static_cast<size_t>(page_len);
    }
    EXPECT_EQ(FileBytes("SONDRIX.IX"), index);

    // The open derives each KeyLen from its PageLen.
    OpenFileblock(fb, "SONDRIX");
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    // For PageLen 1184 that is (1184 - 6) / 62 - 9 = 10.
    for (int k = 1; k <= c.key_count; ++k) {
      EXPECT_EQ(fb->Key(k).KeyLen, c.keys[static_cast<size_t>(k)].KeyLen);
    }
    CloseFileblock(fb);
  }
}

TEST_F(FileblockMakeTest, WithoutKeysOnlyTheDataFileIsMadeAndALeftoverIndexGoes) {
  WriteFile("SONDRIX.IX", "left over");
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 30, 0, KeyList{});
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_FALSE(fs::exists("SONDRIX.IX"));
  CloseFileblock(fb);
  EXPECT_TRUE(IsamStatus.Ok);
  std::string data(30, '\0');
  data.replace(0, 21, DataHeader(-1, 0, 0, 30, 0, 0));
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), data);
  // The close must not bring the index file back either.
  EXPECT_FALSE(fs::exists("SONDRIX.IX"));
}

// A dialog file that stayed would be replayed into the new Fileblock at its next open.
TEST_F(FileblockMakeTest, ALeftoverDialogFileIsErased) {
  WriteFile("SONDRIX.DIA", std::string("\0", 1));
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 30, 1, MakeKeyList({{5, 0}}));
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_FALSE(fs::exists("SONDRIX.DIA"));
  CloseFileblock(fb);
}

TEST_F(FileblockMakeTest, RefusedArgumentsLeaveNoFilesAndNoFileblock) {
  struct Case {
    int32_t rec_len;
    int16_t key_count;
    KeyList keys;
    int16_t error;
  };
  // RecLen 20 is one byte too short for the 21-byte header, 101 keys are one more than MaxKeys,
  // and a KeyLen must lie between 1 and 55. The bad KeyLen 56 is in the second key, so checking
  // the first alone is not enough.
  const Case cases[] = {
      {20, 1, MakeKeyList({{10, 0}}), 10020},
      {-5, 0, KeyList{}, 10020},
      {21, -1, KeyList{}, 10050},
      {21, 101, KeyList{}, 10050},
      {21, 1, MakeKeyList({{0, 0}}), 10055},
      {21, 2, MakeKeyList({{10, 0}, {56, 0}}), 10055},
  };
  for (const Case& c : cases) {
    Fileblock fb = nullptr;
    MakeFileblock(fb, "SONDRIX", c.rec_len, c.key_count, c.keys);
    EXPECT_FALSE(IsamStatus.Ok);
    EXPECT_EQ(IsamStatus.Error, c.error);
    EXPECT_EQ(fb, nullptr);
    EXPECT_FALSE(fs::exists("SONDRIX.DAT")) << c.error;
    EXPECT_FALSE(fs::exists("SONDRIX.IX")) << c.error;
  }
}

TEST_F(FileblockMakeTest, TheLargestArgumentsAreAccepted) {
  KeyList keys{};
  // Entry 0 of a KeyList is not used; key k is entry k.
  for (int k = 1; k <= MaxKeys; ++k) keys[static_cast<size_t>(k)] = {55, 1};
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 21, MaxKeys, keys);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(fb->KeyCount, 100);
  EXPECT_EQ(fs::file_size("SONDRIX.IX"), 100u * 3974u);
  CloseFileblock(fb);
  EXPECT_TRUE(IsamStatus.Ok);
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  // The section of index 100 lies behind 99 pages of 3974 bytes, at 393426. The open has to work
  // this out again from the headers in the file.
  EXPECT_EQ(fb->Key(100).SectionOffset, 99 * 3974);
  CloseFileblock(fb);
}

TEST_F(FileblockMakeTest, AFailedCreateOfTheIndexFileTakesTheDataFileAway) {
  // A directory with the name of the index file makes its creation fail. The data file must go as
  // well, or the next open would take it for a Fileblock.
  fs::create_directory(scratch_ / "SONDRIX.IX");  // cannot be created
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 30, 1, MakeKeyList({{10, 0}}));
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(fb, nullptr);
  EXPECT_FALSE(fs::exists("SONDRIX.DAT"));
}

// A make that fails erases the files it made, but not files that another
// program put in their places meanwhile: here, while the make is stopped
// before its journal (whose create then fails), the index and data files
// are replaced.
TEST_F(FileblockMakeTest, AFailedMakeErasesOnlyTheFilesItMade) {
  int reached[2], resume[2];
  ASSERT_EQ(::pipe(reached), 0);
  ASSERT_EQ(::pipe(resume), 0);
  platform::RecordIo(true);
  platform::FailIo("SONDRIX.JNL", platform::IoOp::Create, 1, EACCES);
  platform::PlanStall(platform::IoOp::Create, "SONDRIX.JNL", false, reached[1], resume[0]);
  std::thread other([&] {
    char byte = 0;
    if (::read(reached[0], &byte, 1) != 1) return;
    for (const char* name : {"SONDRIX.IX", "SONDRIX.DAT"}) {
      WriteFile("OTHER", std::string("another program's ") + name);
      fs::rename("OTHER", name);
    }
    (void)!::write(resume[1], &byte, 1);
  });
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 30, 1, MakeKeyList({{10, 0}}));
  other.join();
  platform::RecordIo(false);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(FileBytes("SONDRIX.IX"), "another program's SONDRIX.IX");
  EXPECT_EQ(FileBytes("SONDRIX.DAT"), "another program's SONDRIX.DAT");
  for (int fd : {reached[0], reached[1], resume[0], resume[1]}) ::close(fd);
}

TEST_F(FileblockMakeTest, DeleteErasesAllThreeFiles) {
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 30, 1, MakeKeyList({{10, 0}}));
  CloseFileblock(fb);
  // A closed Fileblock has no dialog file, so one is put there for the delete to find.
  WriteFile("SONDRIX.DIA", std::string("\0", 1));
  DeleteFileblock("SONDRIX");
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_TRUE(fs::is_empty(scratch_));

  // With the data file gone there is no Fileblock to delete, and the call reports 9903, the same
  // error as an open without a data file.
  DeleteFileblock("SONDRIX");
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 9903);
}

// The data file alone decides whether the delete succeeds; the other two may be absent.
TEST_F(FileblockMakeTest, DeleteGoesOnWithoutIndexOrDialogFile) {
  WriteFile("SONDRIX.DAT", "x");
  DeleteFileblock("SONDRIX");
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_FALSE(fs::exists("SONDRIX.DAT"));
}

// The data file is how the next open knows a Fileblock is there: a make
// killed at any moment leaves none, or a whole one beside a whole index
// file (which the open refuses as not properly closed, to be rebuilt).
// Files left over from an earlier attempt change nothing.
TEST_F(FileblockMakeTest, AKillWhileMakingLeavesNoDataFileOrAWholeOne) {
  const KeyList keys = MakeKeyList({{55, 1}, {55, 1}, {55, 1}});
  // Each run starts from the same directory: nothing but two leftovers, which the make has to
  // replace or ignore.
  const auto start = [] {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    WriteFile("SONDRIX.IX", "left over");
    WriteFile("SONDRIX.NEW", "left over");
  };
  const auto work = [&] {
    Fileblock fb = nullptr;
    MakeFileblock(fb, "SONDRIX", 2439, 3, keys);
  };
  // This is the whole data file of a new Fileblock: one record of zeros with the open mark set.
  std::string made(2439, '\0');
  made[20] = 1;
  // The run that lists the changing calls needs the same start as the killed runs, or the kill
  // points would not match the calls made there.
  start();
  for (const testsupport::Kill& kill : testsupport::KillPoints(testsupport::ChangingCallsOf(work))) {
    SCOPED_TRACE(::testing::PrintToString(kill));
    start();
    ASSERT_TRUE(testsupport::RunKilledAt(kill, work).killed);
    Fileblock fb = nullptr;
    OpenFileblock(fb, "SONDRIX");
    if (fs::exists("SONDRIX.DAT")) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of bytes.
      EXPECT_TRUE(FileBytes("SONDRIX.DAT") == made);
      EXPECT_TRUE(FileBytes("SONDRIX.IX") == std::string(11922, '\0'));
      EXPECT_EQ(IsamStatus.Error, 10010);
    } else {
      EXPECT_EQ(IsamStatus.Error, 9903);
      // Whatever the killed make left behind must not hinder a new one under the same name.
      MakeFileblock(fb, "SONDRIX", 2439, 3, keys);
      EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
      CloseFileblock(fb);
    }
  }
}

}  // namespace
}  // namespace isam::test
