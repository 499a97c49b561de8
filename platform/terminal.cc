#include "platform/terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <string>
#include <thread>

#include "platform/attributes.h"
#include "platform/codepage.h"
#include "platform/crash_terminal.h"
#include "platform/end_request.h"
#include "platform/keys.h"

namespace platform {
namespace {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
// Long enough for a terminal's escape sequence to arrive whole, short
// enough that Esc on its own answers at once.
constexpr int kEscapeDelayMs = 25;

volatile std::sig_atomic_t resized = 0;
struct sigaction previous_winch {};
SCREEN* screen = nullptr;
// Keys are read from a pad: reading from a window would refresh it over
// the panels.
WINDOW* input_pad = nullptr;
bool mouse_present = false;
std::string previous_ctype;
InputWatch input_watch;

void OnWindowChange(int) { resized = 1; }

// The program speaks UTF-8 to the terminal whatever the surroundings say.
void UseUtf8() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  previous_ctype = now != nullptr ? now : "C";
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// Our own handler keeps curses from shrinking the windows when the
// terminal gets smaller: the layout stays 80 x 25 and is painted again.
void CatchWindowChanges() {
  struct sigaction action {};
  action.sa_handler = OnWindowChange;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &previous_winch);
}

// Curses switches the terminal's keypad and mouse modes on at the first read;
// a read that does not wait does it now. A key typed ahead goes back.
void SendInputModes() {
  wtimeout(input_pad, 0);
  wint_t ch = 0;
  const int got = wget_wch(input_pad, &ch);
  if (got == KEY_CODE_YES) {
    ungetch(static_cast<int>(ch));
  } else if (got != ERR) {
    unget_wch(static_cast<wchar_t>(ch));
  }
}

// Curses is told the terminal's real size, but never less than the PC
// screen, so that it always has the screen's cells to draw into. Knowing
// where the terminal's edges are, it writes the screen's last cell as any
// other and clears nothing right of column 80 or below row 25 in a colour.
// A window as wide or as high as the terminal grows with it; the cells it
// gains lie outside the screen and stay blank.
void FitCursesToTerminal() {
  const TerminalSize size = CurrentTerminalSize();
  const int rows = std::max(size.rows, kScreenRows);
  const int cols = std::max(size.cols, kScreenCols);
  if (rows != LINES || cols != COLS) resize_term(rows, cols);
}

Input Resized() {
  resized = 0;
  FitCursesToTerminal();
  return {InputKind::kResize, 0, {}};
}

void SetUpCurses() {
  raw();
  noecho();
  nonl();
  set_escdelay(kEscapeDelayMs);
  // Every cell of the screen has a colour pair of its own; the terminal's
  // own colours are left for the cells beyond it.
  if (has_colors() && start_color() == OK) use_default_colors();
  ForgetColourPairs();
  FitCursesToTerminal();
  input_pad = newpad(1, 1);
  keypad(input_pad, TRUE);
  LearnExtendedKeys();
  const bool asked = StartMouse();
  SendInputModes();
  mouse_present = asked && MouseAnswers();
  if (mouse_present) ReportMotion();
}

Input KeyOfCharacter(wint_t ch) {
  if (ch < 0x20 || ch == 0x7F) return {InputKind::kKey, PcKeyOfChar(static_cast<std::uint8_t>(ch)), {}};
  const auto byte = Cp437Byte(static_cast<char32_t>(ch));
  if (!byte || *byte < 0x20 || *byte == 0x7F) return {InputKind::kRefused, 0, {}, static_cast<char32_t>(ch)};
  return {InputKind::kKey, PcKeyOfChar(*byte), {}, 0};
}

Input KeyOfCursesCode(wint_t code) {
  if (code == KEY_MOUSE) {
    const MouseEvent event = ReadMouseEvent();
    if (event.kind == MouseEventKind::kNone) return {};
    return {InputKind::kMouse, 0, event};
  }
  if (code == KEY_RESIZE) return Resized();
  const auto pc = PcKeyOfCursesKey(static_cast<int>(code));
  if (!pc) return {};
  return {InputKind::kKey, *pc, {}};
}

// Alt with a key reaches us as Esc and the key's character in one burst;
// taken apart, the Esc would close the screen. A character that came
// with the Esc and makes no Alt key is read again on its own.
Input EscapeOrAltKey() {
  wtimeout(input_pad, 0);
  wint_t ch = 0;
  const int got = wget_wch(input_pad, &ch);
  if (got == OK) {
    if (const auto alt = PcAltKeyOfChar(static_cast<char32_t>(ch))) return {InputKind::kKey, *alt, {}};
    unget_wch(static_cast<wchar_t>(ch));
  } else if (got == KEY_CODE_YES) {
    ungetch(static_cast<int>(ch));
  }
  return KeyOfCharacter(0x1B);
}

}  // namespace

bool StartTerminal() {
  if (screen != nullptr) return true;
  UseUtf8();
  CatchWindowChanges();
  detail::KeepModesForCrash(STDOUT_FILENO);
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    sigaction(SIGWINCH, &previous_winch, nullptr);
    std::setlocale(LC_CTYPE, previous_ctype.c_str());
    return false;
  }
  set_term(screen);
  SetUpCurses();
  detail::ArmCrashRestore(mouse_present);
  return true;
}

void EndTerminal() {
  if (screen == nullptr) return;
  detail::DisarmCrashRestore();
  StopMouse();
  curs_set(1);
  delwin(input_pad);
  input_pad = nullptr;
  endwin();
  delscreen(screen);
  screen = nullptr;
  sigaction(SIGWINCH, &previous_winch, nullptr);
  std::setlocale(LC_CTYPE, previous_ctype.c_str());
}

bool TerminalStarted() { return screen != nullptr; }
bool TerminalHasMouse() { return screen != nullptr && mouse_present; }

void SetInputWatch(InputWatch watch) { input_watch = watch; }

namespace {

bool input_ended = false;

// Curses answers a read at the end of the input as it answers a wait that
// timed out. A descriptor that polls readable, or hung up, yet gave curses
// nothing is at its end; a byte that came just after the wait is put back.
bool InputAtItsEnd() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0) return false;
  if ((input.revents & (POLLERR | POLLNVAL)) != 0) return true;
  unsigned char byte = 0;
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) {
    ungetch(byte);
    return false;
  }
  return n == 0 || errno == EIO || (input.revents & POLLHUP) != 0;
}

}  // namespace

bool InputEnded() { return input_ended; }

Input ReadInput(int timeout_ms) {
  if (resized) return Resized();
  const MouseEvent kept = TakePendingMouseEvent();
  if (kept.kind != MouseEventKind::kNone) return {InputKind::kMouse, 0, kept};
  if (timeout_ms != 0 && input_watch.waiting != nullptr) input_watch.waiting();
  wtimeout(input_pad, timeout_ms);
  wint_t ch = 0;
  const int got = wget_wch(input_pad, &ch);
  if (got == ERR && resized) return Resized();
  if (got == ERR) {
    if (timeout_ms != 0 && !input_ended && InputAtItsEnd()) {
      input_ended = true;
      RequestEnd();
    }
    return {};
  }
  if (got == KEY_CODE_YES) return KeyOfCursesCode(ch);
  if (input_watch.take != nullptr && input_watch.take(static_cast<char32_t>(ch))) return {};
  if (ch == 0x1B) return EscapeOrAltKey();
  return KeyOfCharacter(ch);
}

TerminalSize CurrentTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return {kScreenCols, kScreenRows};
  return {size.ws_col, size.ws_row};
}

void SetCursorShape(CursorShape shape) {
  if (screen == nullptr) return;
  curs_set(shape == CursorShape::kHidden ? 0 : shape == CursorShape::kBlock ? 2 : 1);
}

void SleepMilliseconds(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
