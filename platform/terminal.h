// The terminal in the place of the PC screen and keyboard. While the screen
// is started, curses owns the terminal: raw input (Ctrl-C arrives as a key,
// Ctrl-Z and Ctrl-\ do nothing), keypad keys, the mouse and UTF-8 output.
// Ending the screen gives the terminal back exactly as it was found.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mouse.h"

namespace platform {

// Why curses cannot drive the terminal (its type unknown to terminfo, a
// hardcopy terminal, one that cannot move the cursor); "" when it can.
// Asked before StartTerminal, it draws nothing.
std::string TerminalProblem();
// Takes over the terminal; false when it is not one curses can drive.
bool StartTerminal();
// Gives the terminal back. Harmless when not started.
void EndTerminal();
bool TerminalStarted();
// True when the terminal shows a mouse (after StartTerminal).
bool TerminalHasMouse();

enum class InputKind { kNone, kKey, kRefused, kMouse, kResize };

struct Input {
  InputKind kind = InputKind::kNone;
  std::uint16_t key = 0;  // the PC key, for kKey
  MouseEvent mouse;       // for kMouse
  char32_t ch = 0;        // the typed character, for kRefused
};

// Waits up to timeout_ms (forever when negative) for the next key, mouse
// event or change of the terminal's size. A typed character that code page
// 437 does not have, or has only as the glyph of a control byte (which a
// printer would take as a command), comes back as kRefused. Input at its
// end (standard input at end of file, or a terminal that went away) asks
// for the end as a hangup does (platform/end_request.h), and InputEnded
// holds from then on.
Input ReadInput(int timeout_ms);
bool InputEnded();

// What a test build of the program watches of the input: `take` sees each
// character read and takes it out of the input by returning true; `waiting`
// runs before each read that may wait, the screen being up to date.
struct InputWatch {
  bool (*take)(char32_t ch) = nullptr;
  void (*waiting)() = nullptr;
};
void SetInputWatch(InputWatch watch);

// The terminal's size now, in cells.
struct TerminalSize {
  int cols = 0;
  int rows = 0;
};
TerminalSize CurrentTerminalSize();

enum class CursorShape { kNormal, kHidden, kBlock };
void SetCursorShape(CursorShape shape);

void SleepMilliseconds(int ms);

}  // namespace platform
