// The mouse: curses reports presses, releases and (where the terminal can)
// pointer motion; the program wants one click per release of all buttons,
// told as the highest-priority combination of the buttons that were held.
#pragma once

#include <cstdint>

namespace platform {

// The PC key codes under which the buttons arrive among the keys.
inline constexpr std::uint16_t kLeftButtonKey = 0xEF00;
inline constexpr std::uint16_t kRightButtonKey = 0xEE00;
inline constexpr std::uint16_t kBothButtonsKey = 0xED00;  // also the middle button
// The wheel, which no PC mouse had: its own codes, which readers that want
// it turn into keys of their own (the browser's Up and Down).
inline constexpr std::uint16_t kWheelUpKey = 0xEB00;
inline constexpr std::uint16_t kWheelDownKey = 0xEA00;

enum class MouseEventKind { kNone, kMotion, kClick, kWheel };

struct MouseEvent {
  MouseEventKind kind = MouseEventKind::kNone;
  int col = 0;  // 1-based screen column and row
  int row = 0;
  std::uint16_t button = 0;  // one of the button keys for a click, a wheel key
};

// Buttons a curses mouse event speaks of; the state machine is kept apart
// from curses so that it can be tried on its own.
struct ButtonChange {
  bool left_down = false, left_up = false;
  bool middle_down = false, middle_up = false;
  bool right_down = false, right_up = false;
  bool wheel_up = false, wheel_down = false;  // one notch
  bool motion = false;
};

class ClickTracker {
 public:
  // Feeds one event at the 0-based cell (x, y).
  MouseEvent Feed(const ButtonChange& change, int x, int y);

 private:
  unsigned held_ = 0;  // buttons down now
  unsigned seen_ = 0;  // buttons held since all were last up
};

// Turns curses mouse reporting on and off; StartMouse is false when curses
// has no mouse support for the terminal.
bool StartMouse();
void StopMouse();
// True when the terminal has a mouse; known once input has been read.
bool MouseAnswers();
// Asks an xterm-like terminal for pointer motion as well. Curses sends its
// own mouse mode when input is first read, which would undo this: call it
// after that.
void ReportMotion();
// Reads the curses mouse events (after KEY_MOUSE): the oldest of them, the
// others kept for TakePendingMouseEvent.
MouseEvent ReadMouseEvent();
// The next event that ReadMouseEvent kept; kNone when there is none.
MouseEvent TakePendingMouseEvent();

}  // namespace platform
