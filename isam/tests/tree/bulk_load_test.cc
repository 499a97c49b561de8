// A bulk load into an empty Fileblock: records appended in order, trees
// built bottom-up that keep every invariant at the sizes where a level
// fills and the next one begins, that the key operations go on working
// on, that a reopen reads, and a Cancel that leaves the Fileblock empty.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

constexpr int32_t RecLen = 40;

class BulkLoadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(MaxHeight), MaxHeight);
    // As the tree tests' indexes: unique, with duplicates, long and unique.
    KeyList list{};
    list[Unique] = {10, 0};
    list[Dup] = {10, 1};
    list[Long] = {55, 0};
    MakeFileblock(fb_, "BULK", RecLen, 3, list);
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }
  void TearDown() override {
    if (fb_) CloseFileblock(fb_);
    EngineTest::TearDown();
  }

  // Record n's keys: its number in an order shuffled from the records', a
  // key shared by many, and a long one.
  static std::vector<std::string> KeysOf(int shuffled) {
    return {NumKey(shuffled), NumKey(shuffled % 7), std::string(40, 'L') + NumKey(shuffled)};
  }

  // Loads n records, record i (1 …) holding keys of order[i - 1].
  std::vector<int> Load(int n) {
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(n)));
    EXPECT_TRUE(CanBulkLoad(fb_));
    BulkLoad load(fb_);
    for (int i = 1; i <= n; ++i) {
      const auto keys = KeysOf(order[static_cast<size_t>(i - 1)]);
      const std::string_view views[] = {keys[0], keys[1], keys[2]};
      char rec[RecLen] = {};
      std::snprintf(rec + 4, RecLen - 4, "record %d", i);
      int32_t rec_num = 0;
      load.Append(rec, views, rec_num);
      EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
      EXPECT_EQ(rec_num, i);
    }
    load.Finish();
    EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    return order;
  }

  std::vector<Entry> Expected(int k, const std::vector<int>& order) {
    std::vector<Entry> entries;
    for (size_t i = 0; i < order.size(); ++i)
      entries.push_back({KeysOf(order[i])[static_cast<size_t>(k - 1)], static_cast<int32_t>(i + 1)});
    std::ranges::sort(entries,
                      [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.rec < b.rec; });
    return entries;
  }

  Fileblock fb_ = nullptr;
};

// One page; one more than a page; two full levels; the first three-level
// tree; more than 62 × 63 pages' worth, past where a level's pages fill.
TEST_F(BulkLoadTest, TreesKeepEveryInvariantAtTheSizesWhereLevelsBegin) {
  for (const int n : {1, 62, 63, 125, 3968, 3969, 7000}) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    const std::vector<int> order = Load(n);
    for (int k : {Unique, Dup, Long}) {
      EXPECT_TRUE(TreeIsSound(*fb_, k)) << k;
      EXPECT_EQ(TreeEntries(*fb_, k), Expected(k, order)) << k;
    }
    EXPECT_EQ(UsedRecCount(fb_), n);
    EXPECT_EQ(std::filesystem::file_size("BULK.DAT"), static_cast<uintmax_t>(n + 1) * RecLen);
    char rec[RecLen];
    GetRec(fb_, n, rec);
    EXPECT_STREQ(rec + 4, ("record " + std::to_string(n)).c_str());
    if (HasFailure()) return;
  }
}

// The engine goes on from a loaded tree: adds that split its full pages,
// deletes that merge them, a walk, and a reopen that finds it all.
TEST_F(BulkLoadTest, KeyOperationsGoOnAfterwardsAndAReopenFindsThem) {
  const std::vector<int> order = Load(4000);
  for (int n = 4001; n <= 4300; ++n) {
    AddKey(fb_, Unique, n, NumKey(n));
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }
  for (int i = 1; i <= 4000; i += 3) {
    DeleteKey(fb_, Unique, i, NumKey(order[static_cast<size_t>(i - 1)]));
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }
  EXPECT_TRUE(TreeIsSound(*fb_, Unique));
  AddKey(fb_, Unique, 9999, NumKey(order[1]));
  EXPECT_EQ(IsamStatus.Error, 10230) << "a duplicate of a loaded key";
  CloseFileblock(fb_);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  OpenFileblock(fb_, "BULK");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  for (int k : {Unique, Dup, Long}) EXPECT_TRUE(TreeIsSound(*fb_, k)) << k;
  int32_t rec = 0;
  std::string key = std::string(40, 'L') + NumKey(3000);
  SearchKey(fb_, Long, rec, key);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(order[static_cast<size_t>(rec - 1)], 3000);
  ClearKey(fb_, Dup);
  int seen = 0;
  for (NextKey(fb_, Dup, rec, key); IsamStatus.Ok; NextKey(fb_, Dup, rec, key)) ++seen;
  EXPECT_EQ(seen, 4000);
}

TEST_F(BulkLoadTest, OnlyAFileblockThatNeverHeldAnythingIsTaken) {
  char rec[RecLen] = {};
  int32_t rec_num = 0;
  AddRec(fb_, rec_num, rec);
  EXPECT_FALSE(CanBulkLoad(fb_)) << "a record";
  DeleteRec(fb_, rec_num);
  EXPECT_FALSE(CanBulkLoad(fb_)) << "a free slot";
  Fileblock none = nullptr;
  EXPECT_FALSE(CanBulkLoad(none));
}

// Equal keys in an index without duplicates fail the load, which Cancel
// then takes out: the Fileblock is as made, and takes a load again.
TEST_F(BulkLoadTest, ADuplicateFailsTheLoadAndCancelEmptiesTheFileblock) {
  const std::string before_ix = FileBytes("BULK.IX");
  {
    BulkLoad load(fb_);
    for (int i = 1; i <= 100; ++i) {
      const std::string unique = NumKey(i == 100 ? 50 : i);
      const std::string_view views[] = {unique, unique, unique};
      char rec[RecLen] = {};
      int32_t rec_num = 0;
      load.Append(rec, views, rec_num);
      ASSERT_TRUE(IsamStatus.Ok);
    }
    load.Finish();
    EXPECT_EQ(IsamStatus.Error, 10230);
    load.Cancel();
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  }
  EXPECT_EQ(UsedRecCount(fb_), 0);
  EXPECT_EQ(std::filesystem::file_size("BULK.DAT"), static_cast<uintmax_t>(RecLen));
  EXPECT_EQ(FileBytes("BULK.IX"), before_ix);
  for (int k : {Unique, Dup, Long}) EXPECT_EQ(fb_->Key(k).Root, 0);
  EXPECT_TRUE(CanBulkLoad(fb_));
  const std::vector<int> order = Load(70);
  EXPECT_TRUE(TreeIsSound(*fb_, Unique));
  EXPECT_EQ(TreeEntries(*fb_, Unique), Expected(Unique, order));
}

}  // namespace
}  // namespace isam::test
