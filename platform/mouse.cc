#include "platform/mouse.h"

#include <curses.h>

#include <cstdio>
#include <deque>
#include <vector>

namespace platform {
namespace {

constexpr unsigned kLeft = 1, kMiddle = 2, kRight = 4;

ClickTracker& Tracker() {
  static ClickTracker tracker;
  return tracker;
}
bool motion_requested = false;

std::deque<MouseEvent>& PendingEvents() {
  static std::deque<MouseEvent> events;
  return events;
}

ButtonChange ChangeOf(const MEVENT& ev) {
  ButtonChange c;
  c.left_down = ev.bstate & BUTTON1_PRESSED;
  c.left_up = ev.bstate & BUTTON1_RELEASED;
  c.middle_down = ev.bstate & BUTTON2_PRESSED;
  c.middle_up = ev.bstate & BUTTON2_RELEASED;
  c.right_down = ev.bstate & BUTTON3_PRESSED;
  c.right_up = ev.bstate & BUTTON3_RELEASED;
  c.wheel_up = ev.bstate & BUTTON4_PRESSED;
  c.wheel_down = ev.bstate & BUTTON5_PRESSED;
  c.motion = ev.bstate & REPORT_MOUSE_POSITION;
  return c;
}

// Both buttons (or the middle one) win over the right, the right over the left.
std::uint16_t ButtonOf(unsigned seen) {
  if ((seen & kMiddle) || (seen & (kLeft | kRight)) == (kLeft | kRight)) return kBothButtonsKey;
  if (seen & kRight) return kRightButtonKey;
  return kLeftButtonKey;
}

// xterm's any-motion mode; curses itself asks only for button events.
constexpr const char* kMotionOn = "\033[?1003h";
constexpr const char* kMotionOff = "\033[?1003l";

}  // namespace

MouseEvent ClickTracker::Feed(const ButtonChange& c, int x, int y) {
  const unsigned down = (c.left_down ? kLeft : 0) | (c.middle_down ? kMiddle : 0) | (c.right_down ? kRight : 0);
  const unsigned up = (c.left_up ? kLeft : 0) | (c.middle_up ? kMiddle : 0) | (c.right_up ? kRight : 0);
  MouseEvent event;
  event.col = x + 1;
  event.row = y + 1;
  // A notch of the wheel stands on its own: it neither ends nor makes a click.
  if (c.wheel_up || c.wheel_down) {
    event.kind = MouseEventKind::kWheel;
    event.button = c.wheel_up ? kWheelUpKey : kWheelDownKey;
    return event;
  }
  held_ |= down;
  seen_ |= down;
  if (up != 0) {
    // A release of a button we never saw pressed still counts as its click.
    seen_ |= up;
    held_ &= ~up;
    if (held_ == 0) {
      event.kind = MouseEventKind::kClick;
      event.button = ButtonOf(seen_);
      seen_ = 0;
      return event;
    }
  }
  if (c.motion || (down == 0 && up == 0)) event.kind = MouseEventKind::kMotion;
  return event;
}

bool StartMouse() {
  mouseinterval(0);  // presses and releases one by one; clicks are ours
  const mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED | BUTTON3_PRESSED |
                         BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED | REPORT_MOUSE_POSITION;
  return mousemask(wanted, nullptr) != 0;
}

bool MouseAnswers() { return has_mouse(); }

void ReportMotion() {
  const char* xm = tigetstr("XM");
  const char* kmous = tigetstr("kmous");
  const bool xterm_like = (xm != nullptr && xm != reinterpret_cast<char*>(-1)) ||
                          (kmous != nullptr && kmous != reinterpret_cast<char*>(-1));
  if (!xterm_like) return;
  // Straight to the terminal: curses has flushed its own output by now.
  std::fputs(kMotionOn, stdout);
  std::fflush(stdout);
  motion_requested = true;
}

void StopMouse() {
  if (motion_requested) {
    std::fputs(kMotionOff, stdout);
    std::fflush(stdout);
    motion_requested = false;
  }
  mousemask(0, nullptr);
}

MouseEvent ReadMouseEvent() {
  // curses hands out the newest of its queued events first; the clicks are
  // made from them oldest first.
  std::vector<MEVENT> queued;
  MEVENT ev{};
  while (getmouse(&ev) == OK) queued.push_back(ev);
  for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
    const MouseEvent event = Tracker().Feed(ChangeOf(*it), it->x, it->y);
    if (event.kind != MouseEventKind::kNone) PendingEvents().push_back(event);
  }
  return TakePendingMouseEvent();
}

MouseEvent TakePendingMouseEvent() {
  if (PendingEvents().empty()) return {};
  const MouseEvent next = PendingEvents().front();
  PendingEvents().pop_front();
  return next;
}

}  // namespace platform
