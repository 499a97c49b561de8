// An import into a database that never held a tape goes in bulk: the same
// tapes as one added tape by tape, a database check finds sound, and one
// that the engine goes on adding to, deleting from and walking.
#include <algorithm>
#include <sstream>

#include "isam/isam.h"
#include "tapedb/tapedb.h"
#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;

// Enough tapes for trees of three levels (more than 62 × 63 + 62 keys),
// with artists shared by many and titles that repeat.
constexpr int Tapes = 4200;

std::string ImportFile() {
  std::string file = "Artist,SideATitle,SideBTitle,A1\n";
  for (int i = 0; i < Tapes; ++i) {
    const int mixed = (i * 7919) % Tapes;
    file += "Artist " + std::to_string(mixed % 500) + ",Title " + std::to_string(mixed) + ",B " +
            std::to_string(i % 13) + ",track " + std::to_string(i) + "\n";
  }
  return file;
}

TEST_F(TapesTest, ABulkImportStoresWhatATapeByTapeImportStores) {
  dir_.Write("in.csv", ImportFile());
  const ToolRun bulk = Tool({"import", "in.csv"});
  ASSERT_EQ(bulk.code, 0) << bulk;
  EXPECT_EQ(bulk.out, std::to_string(Tapes) + " tapes added to SONDRIX\n");
  // Into a database that holds a tape, tape by tape; the one tape sorts first.
  MakeDatabase({TapeOf("AAA first")}, "TAPEWISE");
  ASSERT_EQ(Tool({"import", "in.csv", "TAPEWISE"}).code, 0);
  std::string tapewise = Tool({"export", "TAPEWISE"}).out;
  const std::size_t header_end = tapewise.find('\n') + 1;
  tapewise.erase(header_end, tapewise.find('\n', header_end) + 1 - header_end);
  EXPECT_EQ(Tool({"export"}).out, tapewise);
  const ToolRun check = Tool({"check"});
  EXPECT_EQ(check.code, 0) << check;
  EXPECT_EQ(check.out, "SONDRIX: sound\n");
}

TEST_F(TapesTest, TheEngineGoesOnWithABulkImportedDatabase) {
  dir_.Write("in.csv", ImportFile());
  ASSERT_EQ(Tool({"import", "in.csv"}).code, 0);
  ASSERT_TRUE(tapedb::OpenTapeFiles("SONDRIX"));
  for (int i = 0; i < 300; ++i) {
    int32_t rec_num = 0;
    ASSERT_TRUE(tapedb::AddTape(TapeOf("Artist " + std::to_string(i % 500), "Added " + std::to_string(i)), &rec_num));
    EXPECT_EQ(rec_num, Tapes + 1 + i);
  }
  // Every third imported tape deleted, found through its artist key.
  int deleted = 0;
  for (int32_t rec = 1; rec <= Tapes; rec += 3) {
    tapedb::TapeRecord tape;
    isam::GetRec(tapedb::TapeFileblock, rec, &tape);
    ASSERT_TRUE(isam::IsamStatus.Ok);
    ASSERT_TRUE(tapedb::DeleteTape(tape, rec)) << rec;
    ++deleted;
  }
  // A walk in artist order meets every tape left, once, in order.
  int walked = 0;
  std::string key, last;
  int32_t rec = 0;
  isam::ClearKey(tapedb::TapeFileblock, tapedb::ArtistKey);
  for (isam::NextKey(tapedb::TapeFileblock, tapedb::ArtistKey, rec, key); isam::IsamStatus.Ok;
       isam::NextKey(tapedb::TapeFileblock, tapedb::ArtistKey, rec, key)) {
    EXPECT_LE(last, key);
    last = key;
    ++walked;
  }
  EXPECT_EQ(walked, Tapes + 300 - deleted);
  ASSERT_TRUE(tapedb::CloseTapeDatabase());
  const ToolRun check = Tool({"check"});
  EXPECT_EQ(check.code, 0) << check;
  const ToolRun found = Tool({"find", "artist 42"});
  EXPECT_THAT(found.out, HasSubstr("Artist 42 | Added 42"));
}

}  // namespace
}  // namespace tapes::test
