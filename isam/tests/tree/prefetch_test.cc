// PrefetchKeys only warms caches: whatever it is given, it leaves the
// status, every index's position, the PageStack's order and the files as
// they were, and the next key operations behave as without it, even when
// the trees change between the descent and the operation it was for.
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "isam/page_stack.h"
#include "isam/tests/tree/tree_fixture.h"
#include "platform/iofault.h"

namespace isam::test {
namespace {

// Ring order from Head, with what each buffer holds.
using RingEntry = std::tuple<const PageBuffer*, const FileblockDescriptor*, int, int32_t, bool>;

std::vector<RingEntry> Ring() {
  std::vector<RingEntry> ring;
  const PageBuffer* b = LeastRecentlyUsed();
  for (int i = 0; i < PageCount(); ++i, b = const_cast<PageBuffer*>(b)->Next()) {
    ring.emplace_back(b, b->Owner, b->KeyNumber, b->PageNumber, b->Dirty);
  }
  return ring;
}

struct Position {
  bool valid;
  int depth;
  std::vector<std::pair<int32_t, int>> path;
  bool operator==(const Position&) const = default;
};

Position PositionOf(const KeyDescriptor& kd) {
  Position p{kd.PosValid, kd.Depth, {}};
  for (int d = 1; d <= kd.Depth; ++d) p.path.emplace_back(kd.Path[d].page, kd.Path[d].index);
  return p;
}

class Prefetch : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Room for every page of three trees of a few levels, so that the
    // descents reach the leaves.
    ASSERT_GT(InitPageStackOf(400), 0u);
    fb_ =
        std::make_unique<HandMadeFileblock>("PRE", 64, std::initializer_list<KeyListEntry>{{10, 0}, {10, 1}, {55, 0}});
    for (int n = 1; n <= 6000; n += 2) {
      for (int k : {Unique, Dup, Long}) {
        AddKey(fb_->get(), k, n, NumKey(n));
        ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
      }
    }
  }
  void TearDown() override {
    fb_.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<HandMadeFileblock> fb_;
};

TEST_F(Prefetch, ChangesNothingObservable) {
  Fileblock fb = fb_->get();
  ASSERT_GE((*fb_)->Key(Unique).Root, 1);
  int32_t rec = 0;
  std::string key = NumKey(2999);
  SearchKey(fb, Unique, rec, key);  // a position inside the index
  ASSERT_TRUE(IsamStatus.Ok);
  ClearKey(fb, Dup);
  IsamStatus = IsamStatusRecord{false, 10250, 0, 0};
  const IsamStatusRecord status = IsamStatus;
  std::vector<Position> positions;
  for (int k = 1; k <= 3; ++k) positions.push_back(PositionOf((*fb_)->Key(k)));
  const std::vector<RingEntry> ring = Ring();
  const std::string index_bytes = FileBytes(fb_->index_name);
  WatchIo();

  const std::string longest(80, 'Z');
  const std::string k1 = NumKey(1), k3001 = NumKey(3001), k3002 = NumKey(3002);
  const std::vector<KeyToPrefetch> entries = {
      {Unique, 3001, k3001},       // present
      {Dup, 3002, k3002},          // absent, between entries
      {Long, INT32_MAX, longest},  // beyond the end, cut to 55
      {Unique, 0, ""},             // before the start
      {0, 1, k1},                  // key numbers outside the Fileblock
      {4, 1, k1},
      {MaxKeys + 1, 1, k1},
  };
  for (size_t n = 0; n <= entries.size(); ++n) PrefetchKeys(fb, std::span(entries).first(n));
  PrefetchKeys(nullptr, entries);
  std::vector<std::string> texts;  // more entries than go down side by side
  for (int i = 0; i < 20; ++i) texts.push_back(NumKey(300 * i + 1));
  std::vector<KeyToPrefetch> many;
  for (int i = 0; i < 20; ++i) many.push_back({1 + i % 3, 300 * i + 1, texts[static_cast<size_t>(i)]});
  PrefetchKeys(fb, many);

  EXPECT_EQ(IsamStatus.Ok, status.Ok);
  EXPECT_EQ(IsamStatus.Error, status.Error);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(PositionOf((*fb_)->Key(k)), positions[k - 1]) << k;
  EXPECT_EQ(Ring(), ring);
  EXPECT_TRUE(platform::IoEvents(fb_->index_name).empty());
  EXPECT_TRUE(platform::IoEvents(fb_->data_name).empty());
  EXPECT_EQ(FileBytes(fb_->index_name), index_bytes);

  NextKey(fb, Unique, rec, key);  // goes on from where the search left it
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(key, NumKey(3001));
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

// The same random changes on two copies of the trees, one with a descent
// ahead of every batch of eight: later changes of a batch meet pages that
// the earlier ones split, merged or emptied since, and the one with
// INT32_MAX stands for an add whose record number was not known yet. Both
// copies must end byte for byte alike.
TEST_F(Prefetch, ChangesAfterADescentEndAsWithout) {
  HandMadeFileblock other("PRB", 64, {{10, 0}, {10, 1}, {55, 0}});
  for (int n = 1; n <= 6000; n += 2) {
    for (int k : {Unique, Dup, Long}) AddKey(other.get(), k, n, NumKey(n));
  }
  std::set<int> present[4];
  for (int n = 1; n <= 6000; n += 2) {
    for (int k : {Unique, Dup, Long}) present[k].insert(n);
  }
  struct Change {
    bool add;
    int k;
    int n;
    std::string key;
  };
  std::mt19937 random(7);
  for (int batch = 0; batch < 400; ++batch) {
    std::vector<Change> changes;
    for (int i = 0; i < 8; ++i) {
      const int k = 1 + static_cast<int>(random() % 3);
      const int n = 1 + static_cast<int>(random() % 6000);
      // Mostly deletes early on and adds later, so that pages both merge and split.
      const bool add = random() % 100 < static_cast<unsigned>(batch / 4);
      if (add == (present[k].count(n) > 0)) continue;
      if (add)
        present[k].insert(n);
      else
        present[k].erase(n);
      changes.push_back({add, k, n, NumKey(n)});
    }
    std::vector<KeyToPrefetch> entries;
    for (const Change& c : changes) entries.push_back({c.k, c.add && c.k == Dup ? INT32_MAX : c.n, c.key});
    PrefetchKeys(fb_->get(), entries);
    for (const Change& c : changes) {
      for (Fileblock fb : {fb_->get(), other.get()}) {
        if (c.add)
          AddKey(fb, c.k, c.n, c.key);
        else
          DeleteKey(fb, c.k, c.n, c.key);
        ASSERT_TRUE(IsamStatus.Ok) << (c.add ? "AddKey " : "DeleteKey ") << c.key << ": " << IsamStatus.Error;
      }
    }
  }
  FlushFileblockPages(**fb_, false);
  FlushFileblockPages(*other, false);
  ASSERT_TRUE(IsamStatus.Ok);
  for (int k : {Unique, Dup, Long}) {
    EXPECT_TRUE(TreeIsSound(**fb_, k)) << k;
    EXPECT_EQ((*fb_)->Key(k).Root, other->Key(k).Root) << k;
    EXPECT_EQ((*fb_)->Key(k).NumKeys, other->Key(k).NumKeys) << k;
  }
  EXPECT_EQ(FileBytes(fb_->index_name), FileBytes(other.index_name));
}

}  // namespace
}  // namespace isam::test
