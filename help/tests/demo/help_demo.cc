// Test-only program that opens the help window in a real terminal:
//
//   help_demo show KIND INDEX   ShowHelp(KIND, nullptr, INDEX) over a patterned
//                               screen
//   help_demo long KIND INDEX   the same on topics of its own: a long name and
//                               three pages, a one-page topic, two pages
//   help_demo hook              a command set with HelpKeyHook as its key
//                               procedure, read until Esc
//
// After help closes it writes "Help closed" on row 25 and waits for a key.
#include <cstdlib>
#include <string>
#include <string_view>

#include "help/help.h"
#include "help/show_help.h"
#include "help/tests/demo/pattern.h"
#include "tests/quick/quick_program.h"
#include "ui/ui.h"

namespace {

constexpr std::string_view kLongPages[] = {"Page one of three", "Page two of three", "Page three of three"};
constexpr std::string_view kOnePage[] = {"The only page"};
constexpr std::string_view kTwoPages[] = {"First of two", "Second of two"};
constexpr help::HelpTopic kDemoTopics[] = {
    {1, "A topic name far too long for the title of the window", kLongPages},
    {2, "One page", kOnePage},
    {3, "Two pages", kTwoPages},
};

void PaintPattern() {
  for (int row = 1; row <= ui::kScreenRows; ++row) {
    ui::FillAt(1, row, ui::kScreenCols, static_cast<std::uint8_t>(help_demo::PatternChar(row)),
               help_demo::PatternAttr(row));
  }
}

// Counts the keys the set hands back on row 25, so that a test can tell
// when the screen has its keys again.
void ReadUntilEsc(ui::CommandSet& set) {
  for (int keys = 1; set.ReadCommand().command != ui::cmd::kQuit; ++keys) {
    ui::WriteAt(1, 25, "Keys read: " + std::to_string(keys), 0x0F);
  }
}

int Run(std::string_view mode, std::uint8_t kind, std::uint16_t index) {
  if (mode == "show") {
    help::ShowHelp(kind, nullptr, index);
  } else if (mode == "long") {
    help::RunHelp(kDemoTopics, kind, index);
  } else if (mode == "hook") {
    // Direct writes reach the terminal only once some window exists; a
    // screen of the program always has one under the key reader.
    ui::Window under;
    under.Init({1, 1, 1, 1}, ui::CommonColours(), 0);
    ui::CommandSet set(ui::kind::kEntryScreen, {}, true);
    set.SetKeyProc(help::HelpKeyHook);
    ReadUntilEsc(set);
  } else {
    return 2;
  }
  ui::WriteAt(1, 25, "Help closed", 0x0F);
  ui::ReadKey();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quick::InstallTestSeams();
  if (argc < 2) return 2;
  const auto kind = static_cast<std::uint8_t>(argc > 2 ? std::atoi(argv[2]) : 0);
  const auto index = static_cast<std::uint16_t>(argc > 3 ? std::atoi(argv[3]) : 0);
  if (!ui::StartScreen()) return 3;
  PaintPattern();
  ui::Refresh();
  const int code = Run(argv[1], kind, index);
  ui::EndScreen();
  return code;
}
