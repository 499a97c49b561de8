// The run that the printer setup screen and the database name screen share:
// a full entry screen bound straight to PrinterSetup, accepted with F2 and a
// confirmation, left with Esc, which puts back every byte of the block.
#pragma once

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

// Shows the screen with its inner area at `inner` until it is accepted or
// left, and returns PrinterSetup as it was when the screen opened. When the
// user left, PrinterSetup holds that again. Ends the program (exit code 1)
// when the screen cannot be built.
SettingsBlock RunSetupScreen(ui::Rect inner, AddSetupContents add_contents);

}  // namespace config::detail
