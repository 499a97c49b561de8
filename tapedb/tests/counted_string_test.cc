#include "tapedb/counted_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tapedb {
namespace {

TEST(CountedStringTest, SetKeepsAtMostItsCapacity) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const Case cases[] = {{"", ""}, {"LPT1", "LPT1"}, {"COM12", "COM1"}, {std::string(300, 'x'), "xxxx"}};
  for (const Case& c : cases) {
    auto s = MakeCountedString<4>("zzzz");
    s.Set(c.text);
    EXPECT_EQ(s.View(), c.stored) << c.text;
    EXPECT_EQ(s.length, c.stored.size()) << c.text;
  }
}

// Shortening a string leaves the old characters behind its length; the
// settings block is written back with them.
TEST(CountedStringTest, SetLeavesTheBytesAfterTheLength) {
  auto s = MakeCountedString<30>("027048");
  s.Set("027");
  EXPECT_EQ(s.View(), "027");
  EXPECT_EQ(std::string(s.chars + 3, 3), "048");
  EXPECT_EQ(s.Bytes()[0], 3);
  EXPECT_EQ(s.Bytes()[4], 0x30);
}

TEST(CountedStringTest, MakeCountedStringZeroesTheRest) {
  const auto s = MakeCountedString<8>("SONDRIX");
  const unsigned char expected[9] = {7, 'S', 'O', 'N', 'D', 'R', 'I', 'X', 0};
  EXPECT_EQ(std::memcmp(&s, expected, sizeof expected), 0);
}

TEST(CountedStringTest, DamagedLengthReadsAsCapacity) {
  auto s = MakeCountedString<4>("ABCD");
  s.length = 200;
  EXPECT_EQ(s.View(), "ABCD");
}

TEST(CountedStringTest, SameTextIgnoresTheBytesAfterTheLength) {
  auto a = MakeCountedString<30>("015");
  auto b = MakeCountedString<30>("015999");
  b.Set("015");
  EXPECT_TRUE(SameText(a, b));
  b.Set("0150");
  EXPECT_FALSE(SameText(a, b));
}

}  // namespace
}  // namespace tapedb
