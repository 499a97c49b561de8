#include <curses.h>
#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

struct CharCase {
  std::uint8_t ch;
  std::uint16_t pc;
};

// clang-format off
constexpr CharCase kChars[] = {
    {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'1', 0x0231}, {'!', 0x0221}, {'+', 0x0D2B},
    {'-', 0x0C2D}, {' ', 0x3920}, {0x0D, 0x1C0D}, {0x1B, 0x011B}, {0x09, 0x0F09}, {0x7F, 0x0E08},
    {0x08, 0x0E08}, {0x03, 0x2E03}, {0x11, 0x1011}, {0x1A, 0x2C1A}, {0x0A, 0x1C0A}, {0x82, 0x0082},
};
// clang-format on

TEST(TerminalKeys, CharactersCarryTheScanCodeOfTheirKey) {
  for (const CharCase& c : kChars) {
    EXPECT_EQ(platform::PcKeyOfChar(c.ch), c.pc) << std::hex << int{c.ch};
  }
}

struct CursesCase {
  int code;
  std::uint16_t pc;
};

// clang-format off
const CursesCase kCursesKeys[] = {
    {KEY_F(1), 0x3B00},  {KEY_F(2), 0x3C00},   {KEY_F(6), 0x4000},  {KEY_F(10), 0x4400},
    {KEY_HOME, 0x4700},  {KEY_UP, 0x4800},     {KEY_PPAGE, 0x4900}, {KEY_LEFT, 0x4B00},
    {KEY_RIGHT, 0x4D00}, {KEY_END, 0x4F00},    {KEY_DOWN, 0x5000},  {KEY_NPAGE, 0x5100},
    {KEY_IC, 0x5200},    {KEY_DC, 0x5300},     {KEY_BTAB, 0x0F00},  {KEY_BACKSPACE, 0x0E08},
    {KEY_ENTER, 0x1C0D}, {KEY_F(13), 0x5400},  {KEY_F(25), 0x5E00},
};
// clang-format on

TEST(TerminalKeys, CursesKeysBecomePcKeys) {
  for (const CursesCase& c : kCursesKeys) {
    const auto pc = platform::PcKeyOfCursesKey(c.code);
    // Must stop the test here, as the next line reads the optional.
    ASSERT_TRUE(pc.has_value()) << c.code;
    EXPECT_EQ(*pc, c.pc) << c.code;
  }
}

TEST(TerminalKeys, KeysWithoutPcCodeAreNone) {
  EXPECT_FALSE(platform::PcKeyOfCursesKey(KEY_SUSPEND).has_value());
  EXPECT_FALSE(platform::PcKeyOfCursesKey(KEY_MAX).has_value());
}

}  // namespace
