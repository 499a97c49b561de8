// Start-up and shutdown: the order in which the program prepares the
// terminal, shows the title screen, reserves the page cache, opens the
// database, runs the menu, and gives everything back.
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "config/config.h"
#include "platform/end_request.h"
#include "platform/terminal.h"
#include "records/records.h"
#include "shell/shell.h"
#include "tapedb/tapedb.h"
#include "ui/ui.h"

namespace shell {

bool CharsetFlag = false;

namespace {

constexpr int kNeededCols = 80;
constexpr int kNeededRows = 25;
constexpr char kNoTerminal[] = "Sondrix cannot use this terminal";

struct Size {
  int cols = 0;
  int rows = 0;
};

Size TerminalSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return {kNeededCols, kNeededRows};
  return {ws.ws_col, ws.ws_row};
}

bool BigEnough(Size s) { return s.cols >= kNeededCols && s.rows >= kNeededRows; }

// The terminal's size at start, given back at the end when we asked it to
// grow (the stand-in for the 40-column modes).
Size startup_size;
bool asked_to_grow = false;

void RequestSize(Size s) {
  std::printf("\033[8;%d;%dt", s.rows, s.cols);
  std::fflush(stdout);
}

// A terminal too small for the 80 x 25 layout is asked to become 80 x 25;
// it may take a moment to answer.
bool MakeRoom() {
  startup_size = TerminalSize();
  if (BigEnough(startup_size)) return true;
  asked_to_grow = true;
  RequestSize({kNeededCols, kNeededRows});
  for (int i = 0; i < 50 && !BigEnough(TerminalSize()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return BigEnough(TerminalSize());
}

void GiveBackSize() {
  if (asked_to_grow) RequestSize(startup_size);
  asked_to_grow = false;
}

void SetBackground(int colour) { ui::SetTextAttr(static_cast<ui::Attr>((ui::TextAttr() & 0x0F) | (colour << 4))); }

// Giving the screen back clears it: the terminal's own screen returns. The
// lines still on the program's screen, such as a failure to close the
// database just now, are repeated there.
void RestoreScreen() {
  ui::SetCursorShape(ui::CursorShape::kNormal);
  SetBackground(0);
  ui::EndScreen();
  GiveBackSize();
}

// An end asked for at the title screen comes before the database is open:
// there is nothing to close then, and nothing to say about it.
void Shutdown() {
  if (tapedb::TapeFileblock != nullptr) tapedb::CloseTapeDatabase();
  RestoreScreen();
}

// The terminal went away or we were asked to stop: end as "Quit program"
// does, so that the database is closed properly.
void EndOnRequest() {
  Shutdown();
  std::exit(0);
}

// Whatever way the program ends, the terminal is left usable.
void EndScreenAtExit() {
  if (ui::ScreenStarted()) ui::EndScreen();
  GiveBackSize();
}

// Told on standard error, before anything is drawn or asked of the
// terminal, and why.
int RefuseTerminal(const std::string& why) {
  std::fprintf(stderr, "%s%s%s.\n", kNoTerminal, why.empty() ? "" : ": ", why.c_str());
  return 1;
}

}  // namespace

int RunSondrix() {
  tapedb::SetReporter(&records::TapeScreenReporter());
  if (const std::string why = platform::TerminalProblem(); !why.empty()) return RefuseTerminal(why);
  if (!MakeRoom()) {
    GiveBackSize();
    std::puts(ui::kTooSmallNotice);
    return 1;
  }
  if (!ui::StartScreen()) {
    GiveBackSize();
    return RefuseTerminal("");
  }
  std::atexit(EndScreenAtExit);
  platform::CatchEndRequests(EndOnRequest);
  ui::BindEditingKeys();

  ui::ClearWindow();
  SetBackground(ui::Monochrome() ? 7 : 1);
  ui::ClearWindow();
  config::TakeUserSettings();  // a copy installed for every user keeps its settings apart
  ShowTitleScreen();

  // The open's notices start at column 1 of a clean row, not where the
  // title screen left the cursor.
  ui::ClearWindow();
  tapedb::InitTapeCache();
  tapedb::OpenTapeDatabase(config::PrinterSetup.DatabaseName.View());
  CharsetFlag = config::PrinterSetup.IbmCharset != 0;
  RunMainMenu();

  Shutdown();
  return 0;
}

}  // namespace shell
