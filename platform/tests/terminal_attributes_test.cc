#include <curses.h>
#include <gtest/gtest.h>

#include "platform/attributes.h"

namespace {

TEST(TerminalAttributes, PcColoursInCursesOrder) {
  const int expected[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(platform::CursesColour(pc), expected[pc]) << pc;
}

struct MonoCase {
  std::uint8_t attr;
  unsigned attrs;
  bool invisible;
};

TEST(TerminalAttributes, MonochromeReadsTheByteAsTheMonochromeAdapter) {
  // clang-format off
  const MonoCase cases[] = {
      {0x07, 0, false},        {0x0F, A_BOLD, false},           {0x70, A_REVERSE, false},
      {0x00, 0, true},         {0x87, A_BLINK, false},          {0xF0, A_BLINK | A_REVERSE, false},
      {0x01, A_UNDERLINE, false}, {0x8F, A_BLINK | A_BOLD, false},
      // The light grey background of a monochrome screen, and other grounds.
      {0x77, A_REVERSE, false},   {0x7F, A_REVERSE | A_BOLD, false}, {0x17, 0, false},
  };
  // clang-format on
  for (const MonoCase& c : cases) {
    const platform::CursesLook look = platform::MonochromeLook(c.attr);
    EXPECT_EQ(look.attrs, c.attrs) << std::hex << int{c.attr};
    EXPECT_EQ(look.invisible, c.invisible) << std::hex << int{c.attr};
    EXPECT_EQ(look.pair, 0) << std::hex << int{c.attr};
  }
}

}  // namespace
