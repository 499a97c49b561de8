#include "ui/textout.h"

#include <cstdio>

namespace ui {
namespace {

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
bool line_open = false;

}  // namespace

// Until the screen layer owns the terminal, text goes straight to stdout.
void WriteText(std::string_view cp437) {
  if (!line_open) {
    Lines().emplace_back();
    line_open = true;
  }
  Lines().back().append(cp437);
  std::fwrite(cp437.data(), 1, cp437.size(), stdout);
  std::fflush(stdout);
}

void WriteLine(std::string_view cp437) {
  WriteText(cp437);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  line_open = false;
}

const std::vector<std::string>& WrittenLines() { return Lines(); }

void RepeatWrittenLines() {
  Lines().clear();
  line_open = false;
}

}  // namespace ui
