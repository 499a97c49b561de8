#include <cerrno>

#include "platform/iofault.h"
#include "tapedb/tests/tape_fixture.h"

namespace tapedb::test {
namespace {

class FindNextTapeTest : public TapeDatabaseTest {
 protected:
  void SetUp() override {
    TapeDatabaseTest::SetUp();
    // Artist index order: "" 3, ABBA 1, ABBA 4, BEATLES 2, BLACK SABBATH 5,
    // M\x81LLER 6 (\x81 is ü).
    MakeDatabase({TapeOf("Abba", "Waterloo"), TapeOf("Beatles", "Abbey Road"), TapeOf("", "Untitled"),
                  TapeOf("ABBA", "Arrival"), TapeOf("Black Sabbath", "Paranoid"), TapeOf("M\x81ller", "Lieder")});
  }

  struct Found {
    int32_t rec_num;
    std::string key;
    bool operator==(const Found&) const = default;
  };
  // Every tape FindNextTape offers for the pattern, from the start of index k.
  static std::vector<Found> Walk(int k, std::string_view pattern) {
    std::vector<Found> found;
    isam::ClearKey(TapeFileblock, k);
    TapeRecord tape{};
    int32_t rec_num = 0;
    for (;;) {
      // A fresh copy for each call: FindNextTape replaces it with the key found, so after tape 5
      // the next search would be for BLACK SABBATH instead of ABBA.
      std::string search(pattern);
      if (!FindNextTape(tape, k, rec_num, search)) break;
      EXPECT_EQ(BytesOf(tape), BytesOf(StoredTape(rec_num)));
      found.push_back({rec_num, search});
    }
    return found;
  }
};

TEST_F(FindNextTapeTest, OffersEachTapeWhoseArtistHoldsTheSearchTextInIndexOrder) {
  struct Case {
    int k;
    std::string_view pattern;
    std::vector<Found> found;
  };
  const Case cases[] = {
      {1, "ABBA", {{1, "ABBA"}, {4, "ABBA"}, {5, "BLACK SABBATH"}}},
      {1, "", {{1, "ABBA"}, {4, "ABBA"}, {2, "BEATLES"}, {5, "BLACK SABBATH"}, {6, "M\x81LLER"}}},
      {1, "M\x81LLER", {{6, "M\x81LLER"}}},
      {1, "M\x9aLLER", {}},
      {1, "abba", {}},
      {1, "ZZZ", {}},
      // Along the side A titles the key found is the title.
      {2, "ABBA", {{4, "Arrival"}, {5, "Paranoid"}, {1, "Waterloo"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.k, c.pattern), c.found) << "index " << c.k << " pattern " << c.pattern;
}

TEST_F(FindNextTapeTest, AlongTheArtistIndexOnlyMatchingTapesAreRead) {
  const struct {
    std::string_view pattern;
    uint32_t offered;
  } cases[] = {{"ZZZ", 0}, {"ABBA", 3}, {"", 5}, {"M\x81LLER", 1}};
  for (const auto& c : cases) {
    isam::ClearKey(TapeFileblock, 1);
    platform::RecordIo(true);
    TapeRecord tape{};
    int32_t rec_num = 0;
    uint32_t offered = 0;
    for (std::string search(c.pattern); FindNextTape(tape, 1, rec_num, search); search = c.pattern) ++offered;
    EXPECT_EQ(offered, c.offered) << c.pattern;
    // One data read for each tape offered: BEATLES is turned down for ABBA by its key alone.
    EXPECT_EQ(platform::IoCount(DataFile, platform::IoOp::Read), c.offered) << c.pattern;
    platform::RecordIo(false);
  }
}

TEST_F(FindNextTapeTest, RunningPastTheLastKeyWritesTheEnginesMessage) {
  isam::ClearKey(TapeFileblock, 1);
  TapeRecord tape{};
  int32_t rec_num = 0;
  std::string search = "M\x81LLER";
  ASSERT_TRUE(FindNextTape(tape, 1, rec_num, search));
  ForgetLines();
  search = "M\x81LLER";
  EXPECT_FALSE(FindNextTape(tape, 1, rec_num, search));
  EXPECT_EQ(Lines(), (TextLines{"Error getting NextKey", "10250 : No larger key found"}));
  // The failed call leaves the number of the last match in place.
  EXPECT_EQ(rec_num, 6);
  EXPECT_EQ(search, "M\x81LLER");
}

TEST_F(FindNextTapeTest, ARecordThatCannotBeReadWritesTheEnginesMessage) {
  isam::ClearKey(TapeFileblock, 1);
  platform::RecordIo(true);
  platform::FailIoFrom(DataFile, platform::IoOp::Read, 1, EIO);
  TapeRecord tape{};
  int32_t rec_num = 0;
  std::string search = "ABBA";
  EXPECT_FALSE(FindNextTape(tape, 1, rec_num, search));
  const int16_t error = isam::IsamStatus.Error;
  EXPECT_NE(error, 0);
  EXPECT_EQ(Lines(), (TextLines{"Error getting GetRec",
                                std::to_string(error) + " : " + std::string(isam::IsamErrorMessage(error))}));
  EXPECT_EQ(rec_num, 1);  // the first match: tape 3's empty artist is not read
  EXPECT_EQ(search, "ABBA");
}

}  // namespace
}  // namespace tapedb::test
