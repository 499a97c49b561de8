#include "ui/textout.h"

#include <cstdio>

#include "platform/codepage.h"
#include "ui/layers.h"
#include "ui/screen.h"

namespace ui {
namespace {

// The stores outlive every exit handler: a program that ends from deep
// inside gives the screen back (and repeats these) as it exits.
std::vector<std::string>& Lines() {
  static auto* lines = new std::vector<std::string>;
  return *lines;
}
// Lines written while the screen owned the terminal, to be repeated there.
std::vector<std::string>& ScreenLines() {
  static auto* lines = new std::vector<std::string>;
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
    ScreenLines().emplace_back();
    screen_line_open = true;
  }
  ScreenLines().back().append(cp437);
}

void ToTerminal(std::string_view cp437) {
  const std::string utf8 = platform::Cp437ToUtf8(cp437);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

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
    ToTerminal("\n");
  }
  line_open = false;
  screen_line_open = false;
}

const std::vector<std::string>& WrittenLines() { return Lines(); }

void RepeatWrittenLines() {
  if (!ScreenStarted()) {
    for (const std::string& line : ScreenLines()) {
      ToTerminal(line);
      ToTerminal("\n");
    }
  }
  ScreenLines().clear();
  Lines().clear();
  line_open = false;
  screen_line_open = false;
}

}  // namespace ui
