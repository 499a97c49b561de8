// An index file damaged on disk (a cycle of page references, a page count
// no page can hold) makes the key operations fail with "Index file probably
// corrupt" instead of running off the position path or the page.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "isam/damage.h"
#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/little_endian.h"
#include "isam/page_stack.h"
#include "isam/tests/common/page_stack_check.h"
#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

using ::testing::HasSubstr;

class DamagedIndex : public TreeTest {
 protected:
  // Writes the pages out, forgets them, and overwrites bytes of page p.
  void Damage(int32_t p, int offset, const std::vector<uint8_t>& bytes) {
    FlushFileblockPages(**fb_, true);
    ASSERT_TRUE(IsamStatus.Ok);
    WriteIsamBlock((*fb_)->IndexFile, PagePosition(**fb_, Unique, p) + offset, static_cast<int64_t>(bytes.size()),
                   bytes.data());
    ASSERT_TRUE(IsamStatus.Ok);
  }

  static std::vector<uint8_t> Int16(int16_t v) {
    std::vector<uint8_t> b(2);
    PutInt16(b.data(), v);
    return b;
  }
  static std::vector<uint8_t> Int32(int32_t v) {
    std::vector<uint8_t> b(4);
    PutInt32(b.data(), v);
    return b;
  }

  // On disk, item i of a page of index 1 (KeyLen 10) begins at
  // 6 + (i − 1) × 19; its PageRef 4 bytes later.
  static int PageRefAt(int i) { return 6 + (i - 1) * 19 + 4; }

  // The refusal of a damaged index leaves nothing in the PageStack that a
  // later eviction would trip over.
  void ExpectRefusedCleanly(const char* what) {
    EXPECT_FALSE(IsamStatus.Ok) << what;
    EXPECT_EQ(IsamStatus.Error, 10010) << what;
    EXPECT_EQ(PageStackFault(), "") << what;
    // A sound index of its own takes every buffer over: a free buffer left
    // dirty would be written for an owner it no longer has.
    for (int n = 1; n <= 20 * PageSize; ++n) {
      AddKey(fb(), Dup, n, NumKey(n));
      ASSERT_TRUE(IsamStatus.Ok) << what << ": " << IsamStatus.Error;
    }
    EXPECT_TRUE(TreeIsSound(**fb_, Dup)) << what;
    EXPECT_EQ(PageStackFault(), "") << what;
  }

  // Every operation that descends to the smallest keys (the approximate
  // position reads two levels only, so a cycle cannot hold it up).
  void ExpectAllRefused() {
    int32_t rec = 0;
    std::string key;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"FindKey",
         [&] {
           key = NumKey(0);
           FindKey(fb(), Unique, rec, key, 0);
         }},
        {"SearchKey",
         [&] {
           key = NumKey(0);
           SearchKey(fb(), Unique, rec, key);
         }},
        {"NextKey",
         [&] {
           ClearKey(fb(), Unique);
           NextKey(fb(), Unique, rec, key);
         }},
        {"AddKey", [&] { AddKey(fb(), Unique, 1, NumKey(1)); }},
        {"DeleteKey", [&] { DeleteKey(fb(), Unique, 100, NumKey(100)); }},
    };
    for (const auto& [what, call] : calls) {
      call();
      EXPECT_FALSE(IsamStatus.Ok) << what;
      EXPECT_EQ(IsamStatus.Error, 10010) << what;
    }
  }
};

TEST_F(DamagedIndex, ACycleOfPageReferencesIsRefused) {
  AddRange(Unique, 100, 6300, 100);  // root page 3 over leaves 1 and 2
  Damage(3, 2, Int32(3));            // the root's Leftmost: the root itself
  ExpectAllRefused();
}

TEST_F(DamagedIndex, APageCountNoPageCanHoldIsRefused) {
  for (int16_t count : {int16_t{0}, int16_t{63}, int16_t{-1}, int16_t{30000}}) {
    fb_.reset();
    fb_ =
        std::make_unique<HandMadeFileblock>("TREE", 64, std::initializer_list<KeyListEntry>{{10, 0}, {10, 1}, {55, 0}});
    AddRange(Unique, 100, 6300, 100);
    Damage(1, 0, Int16(count));  // the leaf holding the smallest keys
    SCOPED_TRACE(count);
    ExpectAllRefused();
    uint16_t position = 0;
    ApproxKeyPos(fb(), Unique, position, 10, NumKey(1), 0);
    EXPECT_EQ(IsamStatus.Error, 10010);
    // An empty page passes the read's check and fails the tree's.
    EXPECT_THAT(DamageFoundAt(), HasSubstr(count == 0 ? "isam/key_search.cc:" : "isam/page_stack.cc:"));
  }
}

// Two levels, pages full: the root (page 3) over leaf 1 (100 … 3100 and
// 101 … 131) and leaf 2 (3300 … 6300 and 3301 … 3331), 62 items each.
class DamagedFullLeaves : public DamagedIndex {
 protected:
  void SetUp() override {
    DamagedIndex::SetUp();
    AddRange(Unique, 100, 6300, 100);
    AddRange(Unique, 101, 131);
    AddRange(Unique, 3301, 3331);
    ASSERT_EQ(Page(Unique, 1).item_count, 62);
    ASSERT_EQ(Page(Unique, 2).item_count, 62);
  }
};

TEST_F(DamagedIndex, AMergeWithTheChildOrTheParentAsNeighbourIsRefused) {
  // Item 1 of the root points at the root's Leftmost (leaf 1) or at the
  // root itself: deleting from leaf 1 must merge it with its right
  // neighbour, which is then the same page as the child or the parent.
  for (int32_t neighbour : {1, 3}) {
    fb_.reset();
    fb_ =
        std::make_unique<HandMadeFileblock>("TREE", 64, std::initializer_list<KeyListEntry>{{10, 0}, {10, 1}, {55, 0}});
    AddRange(Unique, 100, 6300, 100);
    Damage(3, PageRefAt(1), Int32(neighbour));
    DeleteKey(fb(), Unique, 100, NumKey(100));
    ExpectRefusedCleanly(neighbour == 1 ? "the child" : "the parent");
  }
}

TEST_F(DamagedFullLeaves, AFreeChainHoldingThePageToSplitIsRefused) {
  // The free chain starts at leaf 2, which the tree still uses: the split
  // of leaf 2 would be handed its own number as the new page.
  index(Unique).FirstFree = 2;
  index(Unique).NumberFree = 1;
  AddKey(fb(), Unique, 3332, NumKey(3332));
  ExpectRefusedCleanly("split of leaf 2");
  EXPECT_EQ(index(Unique).FirstFree, 2);
  EXPECT_EQ(index(Unique).NumberFree, 1);
}

TEST_F(DamagedIndex, AFreeChainStartingAtTheRootOfAFullIndexIsRefused) {
  // Keys ascending until the root holds 62 items and the last two leaves
  // are full: the next key splits the rightmost leaf, and a free chain
  // starting at the root would give the new leaf the root's number.
  int n = 0;
  for (;;) {
    Add(Unique, ++n);
    const DiskPage root = Root(Unique);
    if (root.item_count < PageSize) continue;
    if (Page(Unique, root.items[61].page_ref).item_count == PageSize &&
        Page(Unique, root.items[60].page_ref).item_count == PageSize) {
      break;
    }
  }
  index(Unique).FirstFree = index(Unique).Root;
  index(Unique).NumberFree = 1;
  AddKey(fb(), Unique, n + 1, NumKey(n + 1));
  ExpectRefusedCleanly("split of the rightmost leaf");
  EXPECT_EQ(Root(Unique).item_count, PageSize);
}

TEST_F(DamagedIndex, APageCountThatCannotGrowIsRefused) {
  Add(Unique, 1);
  index(Unique).NumPages() = INT32_MAX;
  AddRange(Unique, 2, 62);  // fits the root leaf: no new page
  AddKey(fb(), Unique, 63, NumKey(63));
  ExpectRefusedCleanly("a 63rd key");
  EXPECT_THAT(DamageFoundAt(), HasSubstr("isam/index_page.cc:")) << "the new page's number";
  EXPECT_EQ(index(Unique).NumPages(), INT32_MAX);
  EXPECT_EQ(index(Unique).Root, 1);
}

}  // namespace
}  // namespace isam::test
