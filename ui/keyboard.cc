#include "ui/keyboard.h"

#include <deque>
#include <optional>

#include "platform/end_request.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/text_fold.h"
#include "ui/layers.h"
#include "ui/pointer.h"
#include "ui/screen.h"

namespace ui {
namespace {

// Short waits let a change of the terminal's size be seen at once even
// where a signal does not end the wait.
constexpr int kInputPollMs = 200;

// A key waiting to be read; a stuffed click also carries its cell.
struct Stuffed {
  std::uint16_t key;
  int col = 0;  // 0: not a click
  int row = 0;
};
std::deque<Stuffed> keyboard_buffer;
int mouse_col = 1;
int mouse_row = 1;

struct Pointer {
  std::uint8_t ch = kPointerChar;
  AttrPair attr = kPointerAttr;
  bool shown = false;
  bool motion_seen = false;  // the terminal reports where the pointer is
  int col = 1;
  int row = 1;
  WINDOW* win = nullptr;
  PANEL* panel = nullptr;
};
Pointer pointer;

void UpdatePointer() {
  const bool visible = pointer.shown && pointer.motion_seen && ScreenStarted();
  if (!visible) {
    if (pointer.panel != nullptr && panel_hidden(pointer.panel) == FALSE) hide_panel(pointer.panel);
    return;
  }
  if (pointer.panel == nullptr) {
    pointer.win = newwin(1, 1, 0, 0);
    if (pointer.win == nullptr) return;
    pointer.panel = new_panel(pointer.win);
  }
  detail::PutCell(pointer.win, 0, 0, pointer.ch, Pick(pointer.attr));
  move_panel(pointer.panel, pointer.row - 1, pointer.col - 1);
  show_panel(pointer.panel);
  top_panel(pointer.panel);
}

bool OnScreen(const platform::MouseEvent& e) {
  return e.col >= 1 && e.col <= kScreenCols && e.row >= 1 && e.row <= kScreenRows;
}

std::optional<std::uint16_t> TakeMouse(const platform::MouseEvent& event) {
  if (!OnScreen(event)) return std::nullopt;
  pointer.col = event.col;
  pointer.row = event.row;
  if (event.kind == platform::MouseEventKind::kMotion) {
    pointer.motion_seen = true;
    UpdatePointer();
    return std::nullopt;
  }
  UpdatePointer();
  // A wheel notch is not a click: the last click's cell stays.
  if (event.kind == platform::MouseEventKind::kWheel) return event.button;
  mouse_col = event.col;
  mouse_row = event.row;
  return event.button;
}

// A key or a click while the terminal shows the size notice would act on a
// screen that the user cannot see: it is refused with the bell.
bool WouldActUnseen(const platform::Input& input) {
  const bool acts =
      input.kind == platform::InputKind::kKey || input.kind == platform::InputKind::kRefused ||
      (input.kind == platform::InputKind::kMouse && input.mouse.kind != platform::MouseEventKind::kMotion);
  return acts && !detail::TerminalBigEnough();
}

// A typed character the code page lacks is typed as its fold, one key per
// byte (… as three dots); one with no fold gets the error bell.
std::optional<std::uint16_t> TakeFolded(char32_t ch) {
  const std::string bytes = platform::FoldToCodePage(ch);
  if (bytes.empty()) {
    Bell();
    return std::nullopt;
  }
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    keyboard_buffer.push_back({platform::PcKeyOfChar(static_cast<std::uint8_t>(bytes[i]))});
  }
  return platform::PcKeyOfChar(static_cast<std::uint8_t>(bytes[0]));
}

// What an input event means to the keyboard reader.
std::optional<std::uint16_t> Take(const platform::Input& input) {
  if (WouldActUnseen(input)) {
    Bell();
    return std::nullopt;
  }
  switch (input.kind) {
    case platform::InputKind::kKey: return input.key;
    case platform::InputKind::kRefused: return TakeFolded(input.ch);
    case platform::InputKind::kMouse: return TakeMouse(input.mouse);
    case platform::InputKind::kResize: detail::RepaintAll(); return std::nullopt;
    case platform::InputKind::kNone: break;
  }
  return std::nullopt;
}

}  // namespace

namespace detail {

bool IsPointerPanel(const PANEL* panel) { return panel != nullptr && panel == pointer.panel; }

void KeepPointerOnTop() {
  if (pointer.panel != nullptr && panel_hidden(pointer.panel) == FALSE) top_panel(pointer.panel);
}

void ForgetPointer() {
  if (pointer.panel != nullptr) del_panel(pointer.panel);
  if (pointer.win != nullptr) delwin(pointer.win);
  pointer.panel = nullptr;
  pointer.win = nullptr;
  pointer.motion_seen = false;
}

}  // namespace detail

std::uint16_t ReadKey() {
  for (;;) {
    if (!keyboard_buffer.empty()) {
      const Stuffed s = keyboard_buffer.front();
      keyboard_buffer.pop_front();
      if (s.col != 0) {
        mouse_col = s.col;
        mouse_row = s.row;
      }
      return s.key;
    }
    // Without a screen there is no keyboard to wait for.
    if (!ScreenStarted()) return key::kEsc;
    platform::HonourEndRequest();
    // Input that is gone answers every wait as Esc, while the end runs.
    if (platform::InputEnded()) return key::kEsc;
    Refresh();
    if (auto k = Take(platform::ReadInput(kInputPollMs))) return *k;
  }
}

void StuffKey(std::uint16_t k) { keyboard_buffer.push_back({k}); }

void StuffClick(std::uint16_t button, int col, int row) { keyboard_buffer.push_back({button, col, row}); }

int MouseCol() { return mouse_col; }
int MouseRow() { return mouse_row; }
bool MousePresent() { return platform::TerminalHasMouse(); }

void SetMousePointer(std::uint8_t ch, AttrPair attr) {
  pointer.ch = ch;
  pointer.attr = attr;
  UpdatePointer();
}

void ShowMouse() {
  pointer.shown = true;
  UpdatePointer();
}

void HideMouse() {
  pointer.shown = false;
  UpdatePointer();
}

bool ShowPointerIfMouse() {
  if (!MousePresent()) return false;
  SetMousePointer(kPointerChar, kPointerAttr);
  ShowMouse();
  return true;
}

bool MouseShown() { return pointer.shown; }

}  // namespace ui
