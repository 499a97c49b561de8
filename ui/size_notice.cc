// The notice that a terminal smaller than the screen shows while it is so.
// Curses keeps its screen at least 80 x 25, so the notice is a window of
// curses' size laid over all that the deck shows: blank in the terminal's
// own colours, its text wrapped short of the terminal's last column, where
// a written cell would move the terminal's cursor where curses does not
// expect it.
#include <curses.h>
#include <panel.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal.h"
#include "ui/layers.h"
#include "ui/screen.h"

namespace ui::detail {
namespace {

WINDOW* notice = nullptr;
platform::TerminalSize shown_for;

// The words of a text in lines of at most `width` characters.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, {}));
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& l : lines) {
    if (l.size() > width) l.resize(width);
  }
  return lines;
}

void PaintNotice(platform::TerminalSize size) {
  const std::size_t width = size.cols > 1 ? static_cast<std::size_t>(size.cols - 1) : 0;
  const std::vector<std::string> lines = Wrapped(kTooSmallNotice, width);
  int row = 0;
  for (; row < static_cast<int>(lines.size()) && row < size.rows; ++row) {
    mvwaddstr(notice, row, 0, lines[static_cast<std::size_t>(row)].c_str());
  }
  if (row < size.rows) wmove(notice, row, 0);
}

}  // namespace

void ShowSizeNotice() {
  const platform::TerminalSize size = platform::CurrentTerminalSize();
  if (notice == nullptr || size.cols != shown_for.cols || size.rows != shown_for.rows) {
    if (notice != nullptr) delwin(notice);
    notice = newwin(LINES, COLS, 0, 0);
    if (notice == nullptr) return;
    PaintNotice(size);
    shown_for = size;
    // The terminal has cut and moved what it showed: it is cleared first.
    clearok(curscr, TRUE);
  }
  touchwin(notice);
  wnoutrefresh(notice);
  doupdate();
}

bool HideSizeNotice() {
  if (notice == nullptr) return false;
  delwin(notice);
  notice = nullptr;
  touchwin(stdscr);
  for (PANEL* p = panel_above(nullptr); p != nullptr; p = panel_above(p)) touchwin(panel_window(p));
  return true;
}

}  // namespace ui::detail
