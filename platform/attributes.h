// DOS attribute bytes on the terminal. An attribute byte holds the
// foreground colour in bits 0-3, the background in bits 4-6 and blink in
// bit 7:
//
//   bit  7     6 5 4      3 2 1 0
//        blink background foreground (bit 3: bright)
//
// The PC numbers its colours 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey (8-15 the bright ones); curses orders
// them black, red, green, yellow, blue, magenta, cyan, white.
#pragma once

#include <cstdint>

namespace platform {

// What curses needs to draw a cell in an attribute.
struct CursesLook {
  unsigned attrs = 0;      // A_BOLD, A_BLINK, A_REVERSE, ... (attr_t bits)
  short pair = 0;          // colour pair, 0 on a terminal without colours
  bool invisible = false;  // draw a blank instead of the character
};

// The curses colour of a PC colour 0-7.
int CursesColour(int pc_colour);
// The look of an attribute byte. On a colour terminal the pair for the
// byte's colours is made when first needed; on a terminal without colours
// the byte is read the way a monochrome adapter reads it.
CursesLook LookOf(std::uint8_t attribute);
// The look on a monochrome display, without asking curses.
CursesLook MonochromeLook(std::uint8_t attribute);

// True when the terminal shows colours; decided once the screen started.
bool ColourDisplay();
// Forgets the pairs made so far (the screen is started again).
void ForgetColourPairs();

}  // namespace platform
