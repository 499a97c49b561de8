// Trees made through a real Fileblock survive closing and opening again,
// and the index file grows by whole index records shared by all indexes.
#include <filesystem>
#include <string>
#include <vector>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

// Creates a Fileblock on disk, fills its indexes and checks the size of the index file and what is
// read after closing and opening again. Make must run first in each test, as it sets the fb_ that
// the other calls use. SetUp prepares the page stack before that, and TearDown closes a Fileblock
// still open before the engine itself is taken down.
class Reopen : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(MaxHeight), MaxHeight);
  }
  void TearDown() override {
    if (fb_) CloseFileblock(fb_);
    EngineTest::TearDown();
  }

  void Make(int keys) {
    KeyList list{};
    // Indexes count from 1, so slot 0 of the list stays zeroed.
    for (int k = 1; k <= keys; ++k) list[static_cast<size_t>(k)] = {55, 1};
    MakeFileblock(fb_, "SONDRIX", 2439, static_cast<int16_t>(keys), list);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }

  Fileblock fb_ = nullptr;
};

TEST_F(Reopen, PagesOfAllIndexesShareTheIndexRecords) {
  Make(3);
  EXPECT_EQ(std::filesystem::file_size("SONDRIX.IX"), 11922u);
  AddKey(fb_, 2, 1, "FIRST");
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(fb_->Key(2).Root, 1);
  // The first page of index 2 adds one record, 11922 + 11922 = 23844. Index 1 then puts its own
  // page 1 into that same record, so the size stays put: page numbers run separately for each
  // index.
  EXPECT_EQ(std::filesystem::file_size("SONDRIX.IX"), 23844u);
  AddKey(fb_, 1, 1, "FIRST");
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(fb_->Key(1).Root, 1);
  EXPECT_EQ(std::filesystem::file_size("SONDRIX.IX"), 23844u);
}

TEST_F(Reopen, ATreeReadsBackAsItWasWritten) {
  Make(2);
  std::vector<Entry> expected;
  for (int n = 1; n <= 3000; ++n) {
    // Index 1 in one order, index 2 in another; keys of many lengths.
    const std::string key = std::string(static_cast<size_t>(n % 40), 'K') + NumKey((n * 7919) % 3001);
    AddKey(fb_, 1, n, key);
    ASSERT_TRUE(IsamStatus.Ok) << n;
    AddKey(fb_, 2, 3001 - n, key);
    ASSERT_TRUE(IsamStatus.Ok) << n;
  }
  for (int n = 1; n <= 3000; n += 3) {
    DeleteKey(fb_, 2, 3001 - n, std::string(static_cast<size_t>(n % 40), 'K') + NumKey((n * 7919) % 3001));
    ASSERT_TRUE(IsamStatus.Ok) << n;
  }
  const std::vector<Entry> one = TreeEntries(*fb_, 1);
  const std::vector<Entry> two = TreeEntries(*fb_, 2);
  CloseFileblock(fb_);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  OpenFileblock(fb_, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  for (int k : {1, 2}) EXPECT_TRUE(TreeIsSound(*fb_, k));
  EXPECT_EQ(TreeEntries(*fb_, 1), one);
  EXPECT_EQ(TreeEntries(*fb_, 2), two);
  EXPECT_EQ(one.size(), 3000u);
  EXPECT_EQ(two.size(), 2000u);
  // Reading does not need the position that opening lost.
  int32_t rec = 0;
  std::string key;
  ClearKey(fb_, 2);
  for (const Entry& e : two) {
    NextKey(fb_, 2, rec, key);
    ASSERT_TRUE(IsamStatus.Ok);
    ASSERT_EQ((Entry{key, rec}), e);
  }
}

}  // namespace
}  // namespace isam::test
