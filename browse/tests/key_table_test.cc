// The browser key table against its byte image: the default table, adding,
// replacing, switching off and reusing entries, and reading commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "browse/key_table.h"
#include "tests/support/scratch.h"

namespace browse {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 28 default entries as the table's bytes: length, keys, command.
// clang-format off
const Bytes DefaultImage = {
    0x03, 0x00, 0x00, 0x03, 0x03, 0x00, 0x3B, 0x0D, 0x03, 0x00, 0x47, 0x04, 0x03, 0x00, 0x48, 0x08,
    0x03, 0x00, 0x49, 0x0A, 0x03, 0x00, 0x4B, 0x06, 0x03, 0x00, 0x4D, 0x07, 0x03, 0x00, 0x4F, 0x05,
    0x03, 0x00, 0x50, 0x09, 0x03, 0x00, 0x51, 0x0B, 0x03, 0x00, 0x76, 0x05, 0x03, 0x00, 0x84, 0x04,
    0x02, 0x03, 0x0B, 0x02, 0x04, 0x07, 0x02, 0x05, 0x08, 0x02, 0x0D, 0x02, 0x02, 0x12, 0x0A, 0x02,
    0x13, 0x06, 0x02, 0x17, 0x08, 0x02, 0x18, 0x09, 0x02, 0x1A, 0x09, 0x02, 0x1B, 0x03, 0x02, 0x2B,
    0x0C, 0x03, 0x11, 0x03, 0x05, 0x03, 0x11, 0x12, 0x04, 0x03, 0x00, 0xEF, 0x0F, 0x03, 0x00, 0xEE,
    0x03, 0x03, 0x00, 0xED, 0x0D,
};
// clang-format on

Bytes Image(const BrowserKeyArray& table) { return Bytes(table.begin(), table.end()); }

// The zeros up to BrowserKeyArraySize make each comparison cover the free space too, so a stray
// byte behind the last entry fails the test.
Bytes DefaultWith(const Bytes& tail) {
  Bytes image = DefaultImage;
  image.insert(image.end(), tail.begin(), tail.end());
  image.resize(BrowserKeyArraySize, 0);
  return image;
}

TEST(KeyTableTest, DefaultTableHoldsTheTwentyEightEntriesByteForByte) {
  // The length byte counts the key bytes and the command but not itself: 17 entries of 4 bytes and
  // 11 of 3 make 68 + 33 = 101. Byte offsets in later tests rest on this layout.
  ASSERT_EQ(DefaultImage.size(), 101u);
  EXPECT_EQ(Image(DefaultBrowserKeys), DefaultWith({}));
}

TEST(KeyTableTest, ProgramFileHoldsTheTableAfterItsLabel) {
  const std::string file = testsupport::ReadWholeFile("/proc/self/exe");
  std::string image = "\x11"
                      "browser key array";
  image.append(DefaultBrowserKeys.begin(), DefaultBrowserKeys.end());
  const std::size_t at = file.find(image);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(file.find(image, at + 1), std::string::npos);
  EXPECT_EQ(Image(BrowserKeys()), Image(DefaultBrowserKeys));
  EXPECT_EQ(static_cast<const void*>(BrowserKeyData.Keys.data()),
            static_cast<const void*>(reinterpret_cast<const std::uint8_t*>(&BrowserKeyData) + 18));
}

class AddBrowseCommandTest : public ::testing::Test {
 protected:
  BrowserKeyArray table_ = DefaultBrowserKeys;
};

TEST_F(AddBrowseCommandTest, NewExtendedKeyIsAppendedAndAddingItAgainChangesNothing) {
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser0, 1, 0x3C00, 0));
  EXPECT_EQ(Image(table_), DefaultWith({0x03, 0x00, 0x3C, 0x1C}));
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser0, 1, 0x3C00, 0));
  EXPECT_EQ(Image(table_), DefaultWith({0x03, 0x00, 0x3C, 0x1C}));
}

TEST_F(AddBrowseCommandTest, OrdinaryKeysAndPairsTakeTheirCharacters) {
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser2, 1, 0x1E61 /* a */, 0));
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser3, 2, 0x1011 /* Ctrl-Q */, 0x3000 /* Alt-B */));
  EXPECT_EQ(Image(table_), DefaultWith({0x02, 0x61, 0x1E, 0x04, 0x11, 0x00, 0x30, 0x1F}));
}

TEST_F(AddBrowseCommandTest, BoundSequenceTakesTheNewCommandInPlace) {
  EXPECT_TRUE(AddBrowseCommand(table_, BKredraw, 1, 0x4800 /* Up */, 0));
  Bytes expected = DefaultWith({});
  expected[15] = 14;
  EXPECT_EQ(Image(table_), expected);
}

struct Refusal {
  const char* name;
  int key_count;
  std::uint16_t first, second;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class AddBrowseCommandRefusalTest : public AddBrowseCommandTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(AddBrowseCommandRefusalTest, ChangesNothing) {
  const Refusal& r = GetParam();
  EXPECT_FALSE(AddBrowseCommand(table_, BKUser0, r.key_count, r.first, r.second));
  EXPECT_EQ(Image(table_), DefaultWith({}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AddBrowseCommandRefusalTest,
                         ::testing::Values(Refusal{"CtrlQAloneStartsTwoEntries", 1, 0x1011, 0},
                                           Refusal{"EscThenXHasABoundPrefix", 2, 0x011B, 0x2D58},
                                           Refusal{"NoKeys", 0, 0x3C00, 0}, Refusal{"ThreeKeys", 3, 0x3C00, 0x3D00}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(AddBrowseCommandTest, CommandZeroSwitchesAnEntryOffForGoodAndItsBytesAreReused) {
  EXPECT_TRUE(AddBrowseCommand(table_, BKnone, 1, 0x3B00 /* F1 */, 0));
  Bytes expected = DefaultWith({});
  expected[5] = expected[6] = 0xFF;
  expected[7] = 0;
  EXPECT_EQ(Image(table_), expected);

  // A later sequence of the same length takes the place; F1 is not bound.
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser1, 1, 0x3D00 /* F3 */, 0));
  expected[5] = 0x00, expected[6] = 0x3D, expected[7] = 29;
  EXPECT_EQ(Image(table_), expected);
  EXPECT_EQ(KeyLookup(table_, Bytes{0x00, 0x3B}).match, KeyMatch::None);
}

TEST_F(AddBrowseCommandTest, SwitchedOffEntryOfAnotherLengthIsNotReused) {
  EXPECT_TRUE(AddBrowseCommand(table_, BKnone, 1, 0x2B2B /* + */, 0));
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser1, 1, 0x3D00, 0));
  Bytes expected = DefaultWith({0x03, 0x00, 0x3D, 29});
  expected[79] = 0xFF;
  expected[80] = 0;
  EXPECT_EQ(Image(table_), expected);
}

TEST_F(AddBrowseCommandTest, FullTableRefusesAnEntryThatDoesNotFit) {
  // 99 bytes are free: 24 extended keys of 4 bytes leave 3.
  for (std::uint16_t scan = 0x54; scan < 0x54 + 24; ++scan) {
    ASSERT_TRUE(AddBrowseCommand(table_, BKUser2, 1, static_cast<std::uint16_t>(scan << 8), 0));
  }
  const Bytes before = Image(table_);
  EXPECT_FALSE(AddBrowseCommand(table_, BKUser2, 1, 0x8500, 0));
  EXPECT_EQ(Image(table_), before);
  // A single character needs exactly the 3 bytes: the table ends without a marker.
  EXPECT_TRUE(AddBrowseCommand(table_, BKUser3, 1, 0x2D78 /* x */, 0));
  EXPECT_EQ(Bytes(table_.end() - 3, table_.end()), (Bytes{0x02, 0x78, 31}));
  EXPECT_FALSE(AddBrowseCommand(table_, BKUser3, 1, 0x1579 /* y */, 0));
  const KeyLookupResult last = KeyLookup(table_, Bytes{0x78});
  EXPECT_EQ(last.match, KeyMatch::Exact);
  EXPECT_EQ(last.command, BKUser3);
  EXPECT_EQ(KeyLookup(table_, Bytes{0x79}).match, KeyMatch::None);
}

struct Typing {
  const char* name;
  std::vector<std::uint16_t> keys;
  BrowseCommand command;
  std::size_t keys_read;
};

void PrintTo(const Typing& t, std::ostream* os) { *os << t.name; }

class GetBrowseCommandTest : public ::testing::TestWithParam<Typing> {};

TEST_P(GetBrowseCommandTest, GivesTheCommandOfTheKeys) {
  const Typing& t = GetParam();
  std::deque<std::uint16_t> pending(t.keys.begin(), t.keys.end());
  std::size_t read = 0;
  // Taking from an empty deque is undefined, so a case must list every key that may be asked for.
  // Keys left over are allowed and show that reading stopped in time.
  const KeyReader reader = [&] {
    ++read;
    const std::uint16_t k = pending.front();
    pending.pop_front();
    return k;
  };
  // No case uses 0xFFFF as a key, so the check below proves that last was written.
  std::uint16_t last = 0xFFFF;
  EXPECT_EQ(GetBrowseCommand(DefaultBrowserKeys, reader, last), t.command);
  EXPECT_EQ(read, t.keys_read);
  EXPECT_EQ(last, t.keys[t.keys_read - 1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetBrowseCommandTest,
                         ::testing::Values(Typing{"CtrlQThenC", {0x1011, 0x2E43}, BKlast, 2},
                                           Typing{"CtrlQThenc", {0x1011, 0x2E63}, BKlast, 2},
                                           Typing{"CtrlQThenCtrlC", {0x1011, 0x2E03}, BKlast, 2},
                                           Typing{"CtrlQThenr", {0x1011, 0x1372}, BKfirst, 2},
                                           Typing{"CtrlQThenUnboundKey", {0x1011, 0x2D78, 0x011B}, BKnone, 2},
                                           Typing{"CtrlQThenExtendedKey", {0x1011, 0x4800}, BKnone, 2},
                                           Typing{"LetterA", {0x1E61}, BKchar, 1}, Typing{"Space", {0x3920}, BKchar, 1},
                                           Typing{"DelCharacter", {0x0E7F}, BKnone, 1},
                                           Typing{"UnboundFunctionKey", {0x3D00}, BKnone, 1},
                                           Typing{"Esc", {0x011B}, BKquit, 1}, Typing{"CtrlBreak", {0x0000}, BKquit, 1},
                                           Typing{"Down", {0x5000}, BKdown, 1}, Typing{"CtrlZ", {0x2C1A}, BKdown, 1},
                                           Typing{"Plus", {0x0D2B}, BKrefresh, 1},
                                           Typing{"LeftButton", {0xEF00}, BKmouse, 1},
                                           Typing{"CtrlPgUp", {0x8400}, BKfirst, 1}),
                         [](const ::testing::TestParamInfo<Typing>& info) { return std::string(info.param.name); });

TEST(GetBrowseCommandSettingTest, WithoutUpperCaseSecondKeyOnlyTheControlCharacterCompletes) {
  UpperCaseSecondKey = false;
  std::deque<std::uint16_t> pending = {0x1011, 0x2E63, 0x1011, 0x2E03};
  const KeyReader reader = [&] {
    const std::uint16_t k = pending.front();
    pending.pop_front();
    return k;
  };
  std::uint16_t last = 0;
  EXPECT_EQ(GetBrowseCommand(DefaultBrowserKeys, reader, last), BKnone);
  EXPECT_EQ(GetBrowseCommand(DefaultBrowserKeys, reader, last), BKlast);
  UpperCaseSecondKey = true;
}

}  // namespace
}  // namespace browse
