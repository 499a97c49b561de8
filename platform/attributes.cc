#include "platform/attributes.h"

#include <curses.h>

#include <array>

namespace platform {
namespace {

constexpr std::array<int, 8> kCursesOfPc = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Curses pair numbers by (foreground 0-15, background 0-7), 0 until made.
std::array<short, 16 * 8> made_pairs{};
short next_pair = 1;

short PairFor(int fg, int bg) {
  short& pair = made_pairs[static_cast<std::size_t>(fg * 8 + bg)];
  if (pair == 0 && next_pair < COLOR_PAIRS) {
    if (init_pair(next_pair, static_cast<short>(fg), static_cast<short>(bg)) == OK) pair = next_pair++;
  }
  return pair;
}

}  // namespace

int CursesColour(int pc_colour) { return kCursesOfPc[static_cast<std::size_t>(pc_colour & 7)]; }

bool ColourDisplay() { return stdscr != nullptr && has_colors(); }

void ForgetColourPairs() {
  made_pairs.fill(0);
  next_pair = 1;
}

CursesLook MonochromeLook(std::uint8_t attribute) {
  CursesLook look;
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  // 0x77 is the light grey background the program paints on a monochrome
  // screen: reverse video, so that the windows and shadows on it stand out
  // and plain text written on it shows dark on light.
  const bool light_ground = bg == 7 && (fg & 7) == 7;
  if (attribute & 0x80) look.attrs |= A_BLINK;
  if ((bg != 0 && (fg & 7) == 0) || light_ground) {
    look.attrs |= A_REVERSE;  // 0x70: dark letters on a light ground
  } else if (bg == 0 && fg == 0) {
    look.invisible = true;  // 0x00: nothing shows
  } else if (bg == 0 && fg == 1) {
    look.attrs |= A_UNDERLINE;  // 0x01: the adapter's underline
  }
  if (fg & 8) look.attrs |= A_BOLD;
  return look;
}

CursesLook LookOf(std::uint8_t attribute) {
  if (!ColourDisplay()) return MonochromeLook(attribute);
  CursesLook look;
  int fg = CursesColour(attribute & 0x07);
  const int bg = CursesColour((attribute >> 4) & 0x07);
  if (attribute & 0x08) {
    if (COLORS >= 16) {
      fg += 8;
    } else {
      look.attrs |= A_BOLD;
    }
  }
  if (attribute & 0x80) look.attrs |= A_BLINK;
  look.pair = PairFor(fg, bg);
  return look;
}

}  // namespace platform
