// The run that the printer setup screen and the database name screen share:
// a full entry screen bound straight to PrinterSetup, accepted with F2 and a
// confirmation, left with Esc, which puts back every byte of the block.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "config/settings.h"
#include "ui/entry.h"
#include "ui/screen.h"

namespace config::detail {

// Adds a screen's fixed texts and fields to its entry screen.
using AddSetupContents = void (*)(ui::EntryScreen& form);

// Texts and prompts of both screens start in this column.
inline constexpr int kSetupTextCol = 2;

// Fixed text lines from `first_row` down, in blue on cyan (normal on
// monochrome).
void AddSetupTexts(ui::EntryScreen& form, int first_row, std::span<const std::string_view> lines);

// Lines written at the cursor while an accepted screen takes effect (the
// messages of a database switch, a save that failed) would be left beside
// the menu, cut by its window. Each gets a moment to be read, and the
// screen is cleared of them before the menu comes back.
class ScreenMessages {
 public:
  ScreenMessages();
  // Holds the lines written since the last call on the screen for a second.
  void LetRead();
  // Lets the last lines be read and clears the screen when any were written.
  void ClearAway();

 private:
  std::size_t first_;
  std::size_t read_;
};

// Shows the screen with its inner area at `inner` until it is accepted or
// left, and returns PrinterSetup as it was when the screen opened. When the
// user left, PrinterSetup holds that again. Ends the program (exit code 1)
// when the screen cannot be built.
SettingsBlock RunSetupScreen(ui::Rect inner, AddSetupContents add_contents);

}  // namespace config::detail
