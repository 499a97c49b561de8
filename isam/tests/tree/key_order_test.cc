// The key order and the binary search inside one page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isam/key_search.h"

namespace isam {
namespace {

// Checks CompareKeys, SearchPage and CutKey against tables and computed expectations, with pages
// built in memory. The comparison is tried in both directions. The page tests then rely on the
// same order, because SearchPage reports either a hit or how many items sort before the sought
// pair. SamplePage supplies the small page for the case table, while the other page tests set up
// their own.
struct OrderCase {
  std::string a, b;
  int32_t ra, rb;
  bool allow_dup;
  int expected;
};

TEST(KeyOrder, BytesThenLengthThenRecordNumberWithDuplicates) {
  const std::vector<OrderCase> cases = {
      {"AB", "ABC", 0, 0, false, -1},
      {"ABC", "B", 0, 0, false, -1},
      {"B", "b", 0, 0, false, -1},       // byte value, no case folding
      {"\x80", "\x7F", 0, 0, false, 1},  // unsigned bytes
      {"\xFF", "A", 0, 0, false, 1},
      {"", "A", 0, 0, false, -1},
      {"", "", 5, 3, false, 0},
      {"K", "K", 7, 3, false, 0},  // no duplicates: key alone
      {"K", "K", 7, 3, true, 1},
      {"K", "K", 3, 7, true, -1},
      {"K", "K", 3, 3, true, 0},
      {"K", "K", 0, 1, true, -1},  // SearchKey's (s, 0) comes first
      {"K", "L", 9, 1, true, -1},  // the key decides before records
      // Far-apart record numbers keep a consistent order.
      {"K", "K", 2147483647, -2, true, 1},
      {"K", "K", -2147483647 - 1, 1, true, -1},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(CompareKeys(c.a, c.b, c.ra, c.rb, c.allow_dup), c.expected)
        << c.a << "/" << c.ra << " vs " << c.b << "/" << c.rb;
    // Swapping the two sides must flip the sign. The far-apart records would expose a comparison
    // by subtraction, since 2147483647 - (-2) does not fit in 32 bits.
    EXPECT_EQ(CompareKeys(c.b, c.a, c.rb, c.ra, c.allow_dup), -c.expected);
  }
}

// Keys are compared a word at a time: for every key length up to the
// longest, a single differing byte at any place (an unsigned one among
// them) decides, and equal keys stay equal.
TEST(KeyOrder, EveryLengthAndPlaceOfTheFirstDifference) {
  for (size_t len = 0; len <= MaxKeyLen; ++len) {
    const std::string same(len, 'Q');
    EXPECT_EQ(CompareKeys(same, std::string(same), 1, 2, false), 0) << len;
    for (size_t at = 0; at < len; ++at) {
      std::string low = same, high = same;
      low[at] = '\x7F';
      high[at] = '\x80';
      if (at + 1 < len) low[at + 1] = '\xFF';  // later bytes do not count
      EXPECT_EQ(CompareKeys(low, high, 0, 0, false), -1) << len << " at " << at;
      EXPECT_EQ(CompareKeys(high, low, 0, 0, false), 1) << len << " at " << at;
    }
  }
}

// A page holding B/1, D/1, D/4, F/2 (with duplicates).
PageImage SamplePage() {
  PageImage page;
  const std::vector<std::pair<std::string, int32_t>> items = {{"B", 1}, {"D", 1}, {"D", 4}, {"F", 2}};
  for (size_t i = 0; i < items.size(); ++i) {
    PageItem::Make(items[i].second, 100 + static_cast<int32_t>(i), items[i].first)
        .StoreIn(page, static_cast<int>(i) + 1);
  }
  page.SetItemCount(static_cast<int>(items.size()));
  page.SetLeftmost(99);
  return page;
}

TEST(SearchPage, FindsTheItemOrCountsTheSmallerOnes) {
  struct Case {
    std::string key;
    int32_t rec;
    bool allow_dup;
    bool found;
    int m, smaller;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"A", 0, true, false, 0, 0}, {"B", 1, true, true, 1, 0},
      {"B", 2, true, false, 0, 1}, {"D", 0, true, false, 0, 1},
      {"D", 1, true, true, 2, 1},  {"D", 3, true, false, 0, 2},
      {"D", 4, true, true, 3, 2},  {"E", 0, true, false, 0, 3},
      {"F", 2, true, true, 4, 3},  {"G", 0, true, false, 0, 4},
      {"F", 9, false, true, 4, 3}, {"C", 0, false, false, 0, 1},
  };
  // clang-format on
  const PageImage page = SamplePage();
  for (const Case& c : cases) {
    const PageSearch hit = SearchPage(page, c.key, c.rec, c.allow_dup);
    EXPECT_EQ(hit.found, c.found) << c.key << "/" << c.rec;
    if (c.found) {
      EXPECT_EQ(hit.m, c.m) << c.key << "/" << c.rec;
    }
    EXPECT_EQ(hit.smaller, c.smaller) << c.key << "/" << c.rec;
  }
  EXPECT_EQ(page.Child(0), 99);
  EXPECT_EQ(page.Child(2), 101);
}

TEST(SearchPage, AnEmptyPageHasNothingSmaller) {
  PageImage page;
  const PageSearch hit = SearchPage(page, "X", 1, true);
  EXPECT_FALSE(hit.found);
  EXPECT_EQ(hit.smaller, 0);
}

TEST(SearchPage, AFullPageOfEqualKeysIsOrderedByRecordNumber) {
  PageImage page;
  for (int i = 1; i <= PageSize; ++i) {
    PageItem::Make(i * 2, 0, "SAME").StoreIn(page, i);
  }
  page.SetItemCount(PageSize);
  for (int r = 0; r <= 2 * PageSize + 1; ++r) {
    const PageSearch hit = SearchPage(page, "SAME", r, true);
    EXPECT_EQ(hit.found, r % 2 == 0 && r > 0 && r <= 2 * PageSize) << r;
    // Item i holds record 2i. For r = 5, items 1 and 2 are smaller and (5 - 1) / 2 = 2; for r = 0,
    // -1 / 2 truncates to 0.
    EXPECT_EQ(hit.smaller, std::min((r - 1) / 2, PageSize)) << r;
  }
}

TEST(CutKey, KeepsAtMost55Characters) {
  EXPECT_EQ(CutKey(std::string(60, 'x')).size(), 55u);
  EXPECT_EQ(CutKey("abc"), "abc");
}

}  // namespace
}  // namespace isam
