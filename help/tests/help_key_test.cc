// Without a screen the help window cannot be made, so every help request
// leaves its one line of plain text: the line tells whether help was asked
// for, and that the program goes on.
#include <gtest/gtest.h>

#include "help/help.h"
#include "ui/commands.h"
#include "ui/keyboard.h"
#include "ui/textout.h"

namespace help {
namespace {

constexpr std::string_view kFailedLine = "Failed to Init PagedHelpWindow, Status = 1003";

// The lines written while running `request`.
std::vector<std::string> LinesWrittenBy(const std::function<void()>& request) {
  const std::size_t before = ui::WrittenLines().size();
  request();
  const auto& lines = ui::WrittenLines();
  return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
}

TEST(HelpKeyHook, OnlyAnUnboundF6AsksForHelp) {
  struct Case {
    int match;
    std::uint16_t key;
    bool asks;
  };
  // clang-format off
  const Case cases[] = {
      {0, ui::key::kF6, true},
      {1, ui::key::kF6, false},   // a screen that binds F6 keeps it
      {0, ui::key::kF5, false},
      {0, ui::key::kF1, false},
      {0, 0x5900 /* Shift-F6 */, false},
      {0, 0x0036 /* "6" */, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto lines = LinesWrittenBy([&] { HelpKeyHook(ui::EntryCommands(), c.match, c.key); });
    if (c.asks) {
      EXPECT_EQ(lines, std::vector<std::string>{std::string(kFailedLine)}) << std::hex << c.key;
    } else {
      EXPECT_TRUE(lines.empty()) << std::hex << c.key;
    }
  }
}

TEST(ShowHelp, AWindowThatCannotBeMadeIsReportedAndHelpReturns) {
  const auto lines = LinesWrittenBy([] { ShowHelp(4, nullptr, 5); });
  EXPECT_EQ(lines, std::vector<std::string>{std::string(kFailedLine)});
}

}  // namespace
}  // namespace help
