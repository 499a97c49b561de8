/*
 * Holds the one changeable copy of the colour set and chooses a pair's half to suit the display.
 */
#include "ui/colours.h"

#include "platform/attributes.h"
#include "platform/terminal.h"

namespace ui {

ColourSet& CommonColours() {
  static ColourSet colours = kCommonColours;
  return colours;
}

bool Monochrome() { return platform::TerminalStarted() && !platform::ColourDisplay(); }

Attr Pick(AttrPair pair) { return Monochrome() ? pair.mono : pair.colour; }

}  // namespace ui
