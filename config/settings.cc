#include "config/settings.h"

#include <optional>
#include <string_view>
#include <vector>

#include "config/program_file.h"
#include "config/user_settings.h"
#include "platform/pause.h"
#include "ui/screen.h"
#include "ui/textout.h"

namespace config {
namespace {

using detail::ProgramFileAccess;

// Messages start at column 12 of row 7 and keep to the 80 columns.
constexpr int kMessageCol = 12, kMessageRow = 7;
constexpr std::size_t kMessageWidth = 80 - kMessageCol + 1;
// Long enough to read two lines.
constexpr std::uint32_t kReadingPause = 350'000;

// `text` broken at blanks into lines of at most `width` characters; a word
// longer than a line (a long path) is cut.
std::vector<std::string> ScreenLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::move(line)), line.clear();
    if (!line.empty()) line += ' ';
    while (line.size() + word.size() > width) {
      const std::size_t room = width - line.size();
      lines.push_back(line + std::string(word.substr(0, room)));
      line.clear();
      word.remove_prefix(room);
    }
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// On a cleared screen, so that the user sees it during the pause.
void ShowMessage(const std::vector<std::string>& sentences, std::uint32_t pause) {
  ui::ClearWindow();
  int row = kMessageRow;
  for (const std::string& sentence : sentences) {
    for (const std::string& line : ScreenLines(sentence, kMessageWidth)) {
      ui::GotoXY(kMessageCol, row++);
      ui::WriteLine(line);
    }
  }
  ui::Refresh();
  platform::Pause(pause);
}

constexpr std::string_view kCannotChange = "The program file cannot be changed by this user.";

bool SaveForUser(const std::string& user_file) {
  const std::string shown = detail::ShownName(user_file);
  if (const std::string why = detail::WriteUserSettings(user_file, PrinterSetup); !why.empty()) {
    ShowMessage({std::string(kCannotChange), "The settings could not be kept in " + shown + ": " + why + ".",
                 "Changes have not been saved."},
                kReadingPause);
    return false;
  }
  ShowMessage({std::string(kCannotChange), "The settings were kept for this user in " + shown + "."}, kReadingPause);
  return true;
}

// The user's block when the user may not rewrite the program file.
detail::UserFile UserBlockFor(const std::string& program_file, const std::string& user_file, SettingsBlock& out) {
  if (detail::AccessOf(program_file) != ProgramFileAccess::kNotWritable) return detail::UserFile::kNone;
  return detail::ReadUserSettings(user_file, out);
}

}  // namespace

bool CarrySettings(const std::string& from, const std::string& to) {
  const auto old_block = SettingsInProgramFile(from);
  const auto new_block = SettingsInProgramFile(to);
  const auto new_at = SectionOffsetIn(to, SettingsSection, PrinterSetupSize);
  if (!old_block || !new_block || !new_at) return false;
  const auto bytes = [](const SettingsBlock& block) {
    return std::span<const std::byte>(reinterpret_cast<const std::byte*>(&block), sizeof block);
  };
  return RewriteProgramFile(to, {*new_at, bytes(*old_block)}, {*new_at, bytes(*new_block)});
}

// Initialised, writable data in a section of its own: the loaded image and
// the file hold it at the same place, where SaveSettings finds and rewrites
// it, and other program files are searched for it by the section's name.
[[gnu::section("sondrix_settings")]] constinit SettingsBlock PrinterSetup = NewProgramFileSettings;
static_assert(std::string_view(SettingsSection) == "sondrix_settings");

bool SaveSettings() { return SaveSettingsInto(ProgramFileName(), UserSettingsFileName()); }

bool SaveSettingsInto(const std::string& program_file, const std::string& user_file) {
  if (detail::AccessOf(program_file) == ProgramFileAccess::kNotWritable) return SaveForUser(user_file);
  const auto block = ImageBytesAt(&PrinterSetup, sizeof PrinterSetup);
  const auto headers = ImageHeaderTable();
  if (block && headers && RewriteProgramFile(program_file, *block, *headers)) return true;
  ShowMessage({program_file + " can not be found. Changes have not been saved."}, 100'000);
  return false;
}

void TakeUserSettings() { TakeUserSettingsFor(ProgramFileName(), UserSettingsFileName()); }

UserSettingsOutcome TakeUserSettingsFor(const std::string& program_file, const std::string& user_file) {
  switch (UserBlockFor(program_file, user_file, PrinterSetup)) {
    case detail::UserFile::kNone: return UserSettingsOutcome::kNotRead;
    case detail::UserFile::kSound: return UserSettingsOutcome::kTaken;
    case detail::UserFile::kDamaged: break;
  }
  ShowMessage({"The settings in " + detail::ShownName(user_file) +
               " are damaged and were ignored: those of the program file are used."},
              kReadingPause);
  return UserSettingsOutcome::kIgnored;
}

std::optional<SettingsBlock> SettingsOfProgram(const std::string& path) {
  auto block = SettingsInProgramFile(path);
  if (block) UserBlockFor(path, UserSettingsFileName(), *block);
  return block;
}

}  // namespace config
