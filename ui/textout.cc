#include "ui/textout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "ui/layers.h"
#include "ui/screen.h"

namespace ui {
namespace {

// A line written while the screen owned the terminal, with the window it
// was written in (nullptr: the screen itself), so that a clear or the
// window's closing can take it off again.
struct ScreenLine {
  std::string text;
  const void* owner;
};

// The stores outlive every exit handler: a program that ends from deep
// inside gives the screen back (and repeats these) as it exits.
std::vector<std::string>& Lines() {
  static auto* lines = new std::vector<std::string>;
  return *lines;
}
// The lines still on the screen, to be repeated on the normal terminal.
std::vector<ScreenLine>& ScreenLines() {
  static auto* lines = new std::vector<ScreenLine>;
  return *lines;
}
bool line_open = false;
bool screen_line_open = false;

void Record(std::string_view cp437) {
  if (!line_open) {
    Lines().emplace_back();
    line_open = true;
  }
  Lines().back().append(cp437);
  if (!ScreenStarted()) return;
  if (!screen_line_open) {
    ScreenLines().push_back({"", detail::CurrentWindowOwner()});
    screen_line_open = true;
  }
  ScreenLines().back().text.append(cp437);
}

void ToTerminal(std::string_view cp437) {
  const std::string utf8 = platform::Cp437ToUtf8(cp437);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

// A line end is the terminal's own, not the code page's glyph for 0x0A.
void EndTerminalLine() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

namespace detail {

void WipeWrittenLines(const void* owner) {
  if (owner == nullptr) {
    ScreenLines().clear();
  } else {
    std::erase_if(ScreenLines(), [owner](const ScreenLine& line) { return line.owner == owner; });
  }
  screen_line_open = false;
}

}  // namespace detail

void WriteText(std::string_view cp437) {
  Record(cp437);
  if (ScreenStarted()) {
    detail::WriteAtCursor(cp437);
  } else {
    ToTerminal(cp437);
  }
}

void WriteLine(std::string_view cp437) {
  WriteText(cp437);
  if (ScreenStarted()) {
    detail::NewLineAtCursor();
  } else {
    EndTerminalLine();
  }
  line_open = false;
  screen_line_open = false;
}

const std::vector<std::string>& WrittenLines() { return Lines(); }

void RepeatWrittenLines() {
  if (!ScreenStarted()) {
    for (const ScreenLine& line : ScreenLines()) {
      ToTerminal(line.text);
      EndTerminalLine();
    }
  }
  ScreenLines().clear();
  Lines().clear();
  line_open = false;
  screen_line_open = false;
}

void FailScreenInit(std::string_view prefix, unsigned status) {
  WriteLine(std::string(prefix) + std::to_string(status));
  std::exit(1);
}

}  // namespace ui
