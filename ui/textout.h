// Plain text output: lines written at the current cursor position, over
// whatever the screen shows. The engine-side layers (tape database, settings)
// report their fatal messages here; when the program then ends, the lines are
// repeated on the normal terminal so that the user can still read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Writes code page 437 text at the cursor, in the current colours.
void WriteText(std::string_view cp437);
// WriteText followed by a line end.
void WriteLine(std::string_view cp437);
// Every line written so far (a line in progress counts as one), in order.
const std::vector<std::string>& WrittenLines();
// Writes `prefix` and the status number as a line and ends the program with
// exit code 1: what a screen does when one of its toolkit objects cannot be
// made ("Init error: 1001").
[[noreturn]] void FailScreenInit(std::string_view prefix, unsigned status);
// Called when the screen is given back to the terminal: writes again on the
// normal terminal the lines still on the screen (a clear of the window they
// were written in, or its closing, takes them off) and forgets them all.
void RepeatWrittenLines();

}  // namespace ui
