// The terminal-emulator test harness: runs a real program in a pseudo-terminal
// under libvterm and reads the screen cell by cell.
//
//   testsupport::ScratchDir dir;                        // see scratch.h
//   testsupport::Terminal t = testsupport::StartSondrix(dir);  // a copy, run in dir
//   ASSERT_TRUE(t.Appears("Main menu"));                // fails with a screen dump
//   t.Key(testsupport::FKey(1));
//   EXPECT_EQ(t.AttrAt(1, 1), 0x17) << t.DumpAttrs();
//   t.Char('q', VTERM_MOD_ALT);
//   EXPECT_EQ(t.WaitExit(), 0);
//
// Coordinates are 1-based (column, row), as the program's own are. Nothing here
// sleeps blindly: every wait reads the program's output into the emulator until
// its condition holds or its time runs out. Input that the program does not
// read yet is queued and written as the pty accepts it, so no call blocks.
// Keys typed before the program has switched the terminal to raw mode go
// through the line discipline (echo, canonical mode): wait for the first screen
// before typing.
//
// Misuse (reading outside the screen, starting twice, a program that cannot
// be run) is reported as a non-fatal gtest failure naming the problem.
//
// The emulator is Debian's libvterm 0.1.4. Where it differs from xterm in
// ways a curses program meets, the harness makes up for it: a DEC private
// mode sequence with several modes (ncurses' CSI ? 1006 ; 1000 h) is acted on
// for every mode, not only the first; mouse buttons send nothing while the
// program has no mouse mode on; CSI 8 ; r ; c t (resize) and CSI 18 t (report
// the size) are answered as xterm does.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <vterm_keycodes.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/scratch.h"

namespace testsupport {

// One screen cell.
struct Cell {
  std::string text;      // the glyph as UTF-8 (with combining marks); "" for an erased cell
  char32_t ch = 0;       // first code point (0 for an erased cell)
  int fg = -1, bg = -1;  // ANSI palette index (0-15, or 16-255 for 256-colour
                         // codes), -1 for the default colour, -2 for direct RGB
  bool bold = false, blink = false, reverse = false, underline = false, italic = false;
  int width = 1;  // 2 for a double-width glyph, 0 for the cell to its right
  // Erased, or a space.
  bool Blank() const { return ch == 0 || ch == U' '; }
};

struct Options {
  int cols = 80;
  int rows = 25;
  std::string term = "xterm-256color";  // "xterm-mono" for monochrome
  // Act on the xterm request CSI 8 ; rows ; cols t by resizing the emulator
  // and the pty. Requests are recorded either way (ResizeRequests()).
  bool honour_resize_requests = true;
  // Extra environment: "NAME=VALUE" sets or replaces, a bare "NAME" removes.
  // Applied after TERM, LANG=C.UTF-8 and LC_ALL=C.UTF-8, so it may override them.
  // COLUMNS, LINES and TERMCAP are always removed from the inherited environment.
  std::vector<std::string> env;
  // Working folder of the program ("" keeps the test's). A relative program
  // path in Start() is taken relative to it.
  std::string cwd;

  // Chainable setters: Terminal t(Options().Size(60, 20).Cwd(dir.Path()));
  // (C++20 designated initializers that leave members out trip GCC 12's
  // -Wmissing-field-initializers, an error in this project's build.)
  Options& Size(int c, int r) {
    cols = c;
    rows = r;
    return *this;
  }
  Options& Term(std::string t) {
    term = std::move(t);
    return *this;
  }
  Options& HonourResizeRequests(bool on) {
    honour_resize_requests = on;
    return *this;
  }
  Options& Env(std::string name_value) {
    env.push_back(std::move(name_value));
    return *this;
  }
  Options& Cwd(std::string dir) {
    cwd = std::move(dir);
    return *this;
  }
};

// Function key n (1-12 and beyond) for Key().
constexpr VTermKey FKey(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }

class Terminal {
 public:
  explicit Terminal(Options options = {});
  // Kills the program's process group (SIGKILL) if the program still runs,
  // reaps it and closes every descriptor.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Movable (a moved-from Terminal may only be destroyed or assigned to);
  // assigning over a Terminal ends its program first.
  Terminal(Terminal&&) noexcept;
  Terminal& operator=(Terminal&&) noexcept;

  // Starts argv (argv[0] looked up in PATH when it has no slash) in a new pty
  // of the current size, as a session leader with the pty as its controlling
  // terminal. One program per Terminal.
  void Start(const std::vector<std::string>& argv);

  // --- Input, encoded by libvterm as a real terminal would, following the
  // modes the program set (application cursor keys, keypad, mouse modes...).
  void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);  // F1 is FKey(1)
  void Char(char32_t c, VTermModifier mod = VTERM_MOD_NONE);   // Ctrl-C: Char('c', VTERM_MOD_CTRL)
  void Type(std::string_view utf8);  // each code point as Char(); Enter is Key(VTERM_KEY_ENTER)
  void Raw(std::string_view bytes);  // straight to the pty
  // Mouse: sends nothing unless the program enabled a mouse mode (as a real
  // terminal). Buttons 1 left, 2 middle, 3 right, 4/5 wheel up/down.
  void MouseMove(int col, int row, VTermModifier mod = VTERM_MOD_NONE);
  void Click(int col, int row, int button = 1, VTermModifier mod = VTERM_MOD_NONE);  // move, press, release
  void Press(int col, int row, int button, VTermModifier mod = VTERM_MOD_NONE);
  void Release(int col, int row, int button, VTermModifier mod = VTERM_MOD_NONE);

  // --- The screen as it is now (call a Wait function first to take in output).
  Cell At(int col, int row);
  // DosAttr(At(col, row)).
  uint8_t AttrAt(int col, int row);
  // The whole row as UTF-8: an erased cell gives " ", trailing blanks are
  // kept, the right half of a double-width glyph gives nothing.
  std::string Row(int row);
  // `width` cells of a row from `col` (cut at the right edge).
  std::string Text(int col, int row, int width);
  // Anywhere on the screen, within one row.
  bool Contains(std::string_view utf8);
  // Where it first shows (top to bottom, left to right) as (col, row) of its
  // first cell: t.Click(t.Find("Ok")->first, t.Find("Ok")->second).
  std::optional<std::pair<int, int>> Find(std::string_view utf8);
  // The screen as text with row numbers and a column ruler, the cursor and
  // the program's state: for failure messages.
  std::string Dump();
  // The DOS attributes of every row as runs "from-to:XX", for failure messages.
  std::string DumpAttrs();
  std::pair<int, int> Cursor();  // (col, row)
  bool CursorVisible();
  bool AltScreen();  // the alternate screen is shown
  // The pty reads lines and echoes them (ICANON and ECHO), as a shell
  // expects to find it; false when it cannot be told.
  bool CookedMode();
  int MouseMode();             // VTERM_PROP_MOUSE_NONE/CLICK/DRAG/MOVE
  std::pair<int, int> Size();  // (cols, rows)

  // --- Waiting. Each returns as soon as its condition holds.
  // `pred` is checked after every piece of output and at least every 10 ms,
  // so it may also look at files the program writes.
  bool WaitFor(std::function<bool()> pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // WaitForText as an assertion whose failure message holds a screen dump:
  // ASSERT_TRUE(t.Appears("Ok"));
  ::testing::AssertionResult Appears(std::string_view utf8,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True once no output has come for `quiet` (counted from the call at the
  // earliest), or at once when the program can write nothing more; false if
  // output keeps coming until `timeout`. With the program's test build
  // (settle_marks.h) `quiet` plays no part: true once the program has acted
  // on every key sent before the call and waits for the next, or holds a
  // message in a pause.
  bool WaitForQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The exit code; 128+signo for a death by signal; nullopt on timeout. Once
  // the program has ended, the output still in the pty is read in first.
  // Leftover processes of the program's process group are killed when it ends.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // --- Control.
  void Signal(int signo);  // to the program
  // Emulator and pty (TIOCSWINSZ; the kernel then sends SIGWINCH).
  void Resize(int cols, int rows);
  // Every window-size request CSI 8 ; rows ; cols t received, as (cols, rows)
  // with an omitted or 0 value filled in from the size at that moment.
  std::vector<std::pair<int, int>> ResizeRequests();
  // Every byte the program wrote so far, raw.
  std::string Output();
  int Bells();  // BEL characters received
  pid_t Pid();  // -1 before Start()
  bool Running();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The Sondrix program built with the tests (env SONDRIX_BIN, set by CTest).
// Throws, failing the test with a clear message, when it is not set or not
// executable. Tests run a copy in a ScratchDir, never the build's own file: the
// program writes its files into its folder and rewrites its own executable.
std::string SondrixBinary();

// Copies the program's test build (program_session.h: the program with its
// pauses cut short and its waits told, so that WaitForQuiet waits for it)
// into `dir` as "sondrix" and starts the copy there (options.cwd becomes
// dir.Path()). A test that wants the program itself copies SondrixBinary()
// or runs a ProgramSession of Build::kReal.
Terminal StartSondrix(const ScratchDir& dir, Options options = {});

// Colours. PC order: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8-15 bright; ANSI order: 0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 bright.
// ANSI index 0-15 -> PC colour number; -1 for anything else.
int PcColour(int ansi);
// PC colour number 0-15 -> ANSI index; -1 for anything else.
int AnsiColour(int pc);
// A cell's colours as the PC attribute byte, following the toolkit's mapping:
// fg -1 -> 7, bg -1 -> 0 (and an index outside 0-15 likewise); reverse swaps
// the two; bold brightens a foreground 0-7; a background 8-15 or blink sets
// bit 7. On a terminal without colours the light grey background (0x77)
// shows in reverse video like 0x70, and so reads as 0x70.
uint8_t DosAttr(const Cell& cell);

}  // namespace testsupport
