// The shapes that insertion and deletion leave, page for page: which page
// number each page gets, how many items it holds, its Leftmost, and which
// neighbour gives or takes how many items.
#include <string>
#include <vector>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

class TreeShape : public TreeTest {
 protected:
  // Keys 100, 200, … 6300: the 63rd splits the root leaf (page 1) into
  // 31 + 31 on pages 1 and 2 under a new root, page 3, holding the 32nd.
  void SplitRoot() { AddRange(Unique, 100, 6300, 100); }
  // The item counts of pages of index 1, as the file holds them.
  std::vector<int> Counts(std::initializer_list<int32_t> pages) {
    std::vector<int> counts;
    for (int32_t p : pages) counts.push_back(Page(Unique, p).item_count);
    return counts;
  }
  // Three leaves under a root of two items: page 1 (100, 101 … 130),
  // page 4 (132, 200 … 3100) and page 2 (3300 … 6300 with 3311 … 3331, 52
  // items).
  void ThreeLeaves() {
    SplitRoot();
    AddRange(Unique, 3301, 3331);
    AddRange(Unique, 101, 132);  // the left leaf splits: its neighbour is full
    for (int n = 3301; n <= 3310; ++n) Del(Unique, n);
  }
};

std::vector<int> KeysOf(const DiskPage& page) {
  std::vector<int> keys;
  for (const DiskItem& item : page.items) keys.push_back(std::stoi(item.key));
  return keys;
}

std::vector<int> Range(int first, int last, int step = 1) {
  std::vector<int> keys;
  for (int n = first; n <= last; n += step) keys.push_back(n);
  return keys;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(TreeShape, TheFirstKeyMakesPageOneARootLeaf) {
  Add(Unique, 7);
  EXPECT_EQ(index(Unique).Root, 1);
  EXPECT_EQ(index(Unique).NumKeys, 1);
  const DiskPage root = Root(Unique);
  EXPECT_EQ(root.item_count, 1);
  EXPECT_EQ(root.leftmost, 0);
  EXPECT_EQ(root.items[0].data_ref, 7);
  EXPECT_EQ(root.items[0].page_ref, 0);
  EXPECT_EQ(root.items[0].key, NumKey(7));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, The63rdKeySplitsTheRootIntoThirtyOneOneThirtyOne) {
  AddRange(Unique, 100, 6200, 100);
  EXPECT_EQ(Root(Unique).item_count, 62);
  Add(Unique, 6300);
  EXPECT_EQ(index(Unique).Root, 3);
  EXPECT_EQ(index(Unique).NumPages(), 3);
  const DiskPage root = Root(Unique);
  EXPECT_EQ(KeysOf(root), std::vector<int>{3200});
  EXPECT_EQ(root.leftmost, 1);
  EXPECT_EQ(root.items[0].page_ref, 2);
  EXPECT_EQ(KeysOf(Page(Unique, 1)), Range(100, 3100, 100));
  EXPECT_EQ(KeysOf(Page(Unique, 2)), Range(3300, 6300, 100));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, TheNewKeyCanBeTheMedianOfASplit) {
  // 31 keys below and 31 above the 63rd, which goes up itself.
  AddRange(Unique, 100, 3100, 100);
  AddRange(Unique, 3300, 6300, 100);
  Add(Unique, 3200);
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{3200});
  EXPECT_EQ(KeysOf(Page(Unique, 1)), Range(100, 3100, 100));
  EXPECT_EQ(KeysOf(Page(Unique, 2)), Range(3300, 6300, 100));
}

TEST_F(TreeShape, AFullLeafPassesItemsToItsRightNeighbourBeforeSplitting) {
  SplitRoot();
  Add(Unique, 6400);                       // right leaf: 32
  AddRange(Unique, 101, 131);              // left leaf: 62
  Add(Unique, 132);                        // 63 + separator + 32 = 96 items
  EXPECT_EQ(index(Unique).NumPages(), 3);  // no new page
  const DiskPage left = Page(Unique, 1);
  const DiskPage right = Page(Unique, 2);
  EXPECT_EQ(left.item_count, 48);
  EXPECT_EQ(right.item_count, 47);
  // In order: 100, 101 … 132, 200 … 3100 | 3200 | 3300 … 6400; the 49th
  // goes up.
  const std::vector<int> all =
      Joined(Joined(Joined(Joined({100}, Range(101, 132)), Range(200, 3100, 100)), {3200}), Range(3300, 6400, 100));
  EXPECT_EQ(KeysOf(left), std::vector<int>(all.begin(), all.begin() + 48));
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{all[48]});
  EXPECT_EQ(KeysOf(right), std::vector<int>(all.begin() + 49, all.end()));
  EXPECT_EQ(Root(Unique).items[0].page_ref, 2);
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, TheLastChildPassesItemsToItsLeftNeighbour) {
  SplitRoot();
  Add(Unique, 150);              // left leaf: 32
  AddRange(Unique, 6301, 6331);  // right leaf: 62
  Add(Unique, 6332);
  EXPECT_EQ(index(Unique).NumPages(), 3);
  const std::vector<int> all = Joined(
      Joined(Joined(Joined({100, 150}, Range(200, 3100, 100)), {3200}), Range(3300, 6300, 100)), Range(6301, 6332));
  // The left neighbour keeps 47, the full page ends with 48.
  EXPECT_EQ(KeysOf(Page(Unique, 1)), std::vector<int>(all.begin(), all.begin() + 47));
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{all[47]});
  EXPECT_EQ(KeysOf(Page(Unique, 2)), std::vector<int>(all.begin() + 48, all.end()));
  EXPECT_EQ(Page(Unique, 2).leftmost, 0);
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, AFullLeafNextToAFullNeighbourSplits) {
  SplitRoot();
  AddRange(Unique, 3301, 3331);  // right leaf: 62
  AddRange(Unique, 101, 131);    // left leaf: 62
  Add(Unique, 132);
  EXPECT_EQ(index(Unique).NumPages(), 4);
  const DiskPage root = Root(Unique);
  EXPECT_EQ(root.item_count, 2);
  EXPECT_EQ(root.leftmost, 1);
  EXPECT_EQ(root.items[0].page_ref, 4);  // the new page sits after page 1
  EXPECT_EQ(root.items[1].page_ref, 2);
  EXPECT_EQ(Counts({1, 4, 2}), (std::vector<int>{31, 31, 62}));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, ANeighbourWithOneFreePlaceStillTakesItems) {
  SplitRoot();
  AddRange(Unique, 3301, 3330);  // right leaf: 61
  AddRange(Unique, 101, 131);    // left leaf: 62
  Add(Unique, 132);              // 63 + 1 + 61 = 125: 62 | 1 | 62
  EXPECT_EQ(index(Unique).NumPages(), 3);
  EXPECT_EQ(Counts({1, 2}), (std::vector<int>{62, 62}));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, AMiddleLeafPassesItemsToItsRightNeighbour) {
  ThreeLeaves();
  ASSERT_EQ(KeysOf(Root(Unique)), (std::vector<int>{131, 3200}));
  AddRange(Unique, 201, 231);  // page 4: 62
  Add(Unique, 232);            // 63 + 1 + 52 = 116: 58 | 1 | 57
  EXPECT_EQ(index(Unique).NumPages(), 4);
  EXPECT_EQ(Counts({1, 4, 2}), (std::vector<int>{31, 58, 57}));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, AMiddleLeafBorrowsFromItsRightNeighbour) {
  ThreeLeaves();
  AddRange(Unique, 3301, 3310);  // page 2: 62 again
  Del(Unique, 132);              // page 4: 30, borrows 16 from page 2
  EXPECT_EQ(Counts({1, 4, 2}), (std::vector<int>{31, 46, 46}));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, AShortLeafBorrowsOneItemFromA32ItemRightNeighbour) {
  SplitRoot();
  Add(Unique, 6400);  // right leaf: 32
  Del(Unique, 100);
  EXPECT_EQ(KeysOf(Page(Unique, 1)), Joined(Range(200, 3100, 100), {3200}));
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{3300});
  EXPECT_EQ(KeysOf(Page(Unique, 2)), Range(3400, 6400, 100));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, TheLastChildBorrowsFromItsLeftNeighbour) {
  SplitRoot();
  Add(Unique, 150);  // left leaf: 32
  Del(Unique, 6300);
  EXPECT_EQ(KeysOf(Page(Unique, 1)), Joined({100, 150}, Range(200, 3000, 100)));
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{3100});
  EXPECT_EQ(KeysOf(Page(Unique, 2)), Joined({3200}, Range(3300, 6200, 100)));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, BorrowingTakesHalfTheSurplusOfAFullNeighbour) {
  SplitRoot();
  AddRange(Unique, 3301, 3331);  // right leaf: 62
  Del(Unique, 100);              // left leaf: 30; borrows (62 − 30) / 2 = 16
  EXPECT_EQ(Counts({1, 2}), (std::vector<int>{46, 46}));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, ShortNeighboursMergeIntoA62ItemPageAndTheRootGoes) {
  SplitRoot();
  Del(Unique, 100);
  // Page 1 takes the separator and page 2's items; pages 2 and then 3 (the
  // old root) go onto the free-page chain.
  EXPECT_EQ(index(Unique).Root, 1);
  const DiskPage root = Root(Unique);
  EXPECT_EQ(KeysOf(root), Range(200, 6300, 100));
  EXPECT_EQ(root.leftmost, 0);
  EXPECT_EQ(FreeChain(**fb_, Unique), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(index(Unique).NumberFree, 2);
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
  // The next split takes the freed pages, newest first, before growing.
  Add(Unique, 100);
  EXPECT_EQ(index(Unique).Root, 2);
  EXPECT_EQ(Root(Unique).leftmost, 1);
  EXPECT_EQ(Root(Unique).items[0].page_ref, 3);
  EXPECT_EQ(index(Unique).NumPages(), 3);
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, TheLastChildMergesIntoItsLeftNeighbour) {
  SplitRoot();
  Add(Unique, 50);    // left leaf: 32
  Del(Unique, 6300);  // right leaf 30 borrows one: both 31
  EXPECT_EQ(Counts({1, 2}), (std::vector<int>{31, 31}));
  Del(Unique, 6200);  // right 30, left 31: they merge into page 1
  EXPECT_EQ(index(Unique).Root, 1);
  EXPECT_EQ(Root(Unique).item_count, 62);
  EXPECT_EQ(FreeChain(**fb_, Unique), (std::vector<int32_t>{3, 2}));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, AnInnerKeyIsReplacedByItsPredecessor) {
  SplitRoot();
  Add(Unique, 3150);  // left leaf: 32, so it can give one up
  Del(Unique, 3200);
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{3150});
  EXPECT_EQ(Root(Unique).items[0].page_ref, 2);
  EXPECT_EQ(KeysOf(Page(Unique, 1)), Range(100, 3100, 100));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, DeletingTheLastKeyReleasesTheRoot) {
  Add(Unique, 1);
  Del(Unique, 1);
  EXPECT_EQ(index(Unique).Root, 0);
  EXPECT_EQ(index(Unique).NumKeys, 0);
  EXPECT_EQ(index(Unique).FirstFree, 1);
  EXPECT_EQ(index(Unique).NumberFree, 1);
  EXPECT_EQ(FreeChain(**fb_, Unique), std::vector<int32_t>{1});
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
  // The freed root comes back for the next key.
  Add(Unique, 2);
  EXPECT_EQ(index(Unique).Root, 1);
  EXPECT_EQ(index(Unique).NumberFree, 0);
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(TreeShape, IndexesShareIndexRecordsButKeepTheirOwnPages) {
  Add(Dup, 5);
  Add(Unique, 6);
  EXPECT_EQ(index(Dup).Root, 1);
  EXPECT_EQ(index(Unique).Root, 1);
  EXPECT_EQ(KeysOf(Root(Dup)), std::vector<int>{5});
  EXPECT_EQ(KeysOf(Root(Unique)), std::vector<int>{6});
  EXPECT_EQ((*fb_)->IndexRecsAllocated, 1);
}

TEST_F(TreeShape, ThreeLevelsGrowAndShrinkAgainByTheSameRules) {
  // Ascending keys fill pages to 62 by passing items left; a few thousand
  // make three levels.
  for (int n = 1; n <= 4000; ++n) Add(Unique, n);
  ASSERT_TRUE(TreeIsSound(**fb_, Unique));
  ASSERT_NE(Root(Unique).leftmost, 0);
  ASSERT_NE(Page(Unique, Root(Unique).leftmost).leftmost, 0);
  for (int n = 4000; n >= 1; n -= 2) Del(Unique, n);
  ASSERT_TRUE(TreeIsSound(**fb_, Unique));
  for (int n = 1; n <= 4000; n += 2) Del(Unique, n);
  EXPECT_EQ(index(Unique).Root, 0);
  EXPECT_EQ(index(Unique).NumberFree, index(Unique).NumPages());
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

}  // namespace
}  // namespace isam::test
