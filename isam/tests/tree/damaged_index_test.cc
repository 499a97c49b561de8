// An index file damaged on disk (a cycle of page references, a page count
// no page can hold) makes the key operations fail with "Index file probably
// corrupt" instead of running off the position path or the page.
#include <functional>
#include <string>
#include <vector>

#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/little_endian.h"
#include "isam/page_stack.h"
#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

class DamagedIndex : public TreeTest {
 protected:
  // Writes the pages out, forgets them, and overwrites bytes of page p.
  void Damage(int32_t p, int offset, const std::vector<uint8_t>& bytes) {
    FlushFileblockPages(**fb_, true);
    ASSERT_TRUE(IsamStatus.Ok);
    WriteIsamBlock((*fb_)->IndexFile, PagePosition(**fb_, Unique, p) + offset,
                   static_cast<int64_t>(bytes.size()), bytes.data());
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
    fb_ = std::make_unique<HandMadeFileblock>(
        "TREE", 64,
        std::initializer_list<KeyListEntry>{{10, 0}, {10, 1}, {55, 0}});
    AddRange(Unique, 100, 6300, 100);
    Damage(1, 0, Int16(count));  // the leaf holding the smallest keys
    SCOPED_TRACE(count);
    ExpectAllRefused();
    uint16_t position = 0;
    ApproxKeyPos(fb(), Unique, position, 10, NumKey(1), 0);
    EXPECT_EQ(IsamStatus.Error, 10010);
  }
}

}  // namespace
}  // namespace isam::test
