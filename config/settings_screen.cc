// The settings' notices on the screen: a save and the start-up's reading of
// the user's settings file, each followed by what the user is to be told.
#include <string>
#include <string_view>
#include <vector>

#include "config/program_file.h"
#include "config/screens.h"
#include "config/settings.h"
#include "platform/pause.h"
#include "ui/screen.h"
#include "ui/textout.h"

namespace config {
namespace {

// Messages start at column 12 of row 7 and keep to the 80 columns.
constexpr int kMessageCol = 12, kMessageRow = 7;
constexpr std::size_t kMessageWidth = 80 - kMessageCol + 1;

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

}  // namespace

void ShowSettingsNotice(const SettingsNotice& notice) {
  if (notice.sentences.empty()) return;
  // On a cleared screen, so that the user sees it during the pause.
  ui::ClearWindow();
  int row = kMessageRow;
  for (const std::string& sentence : notice.sentences) {
    for (const std::string& line : ScreenLines(sentence, kMessageWidth)) {
      ui::GotoXY(kMessageCol, row++);
      ui::WriteLine(line);
    }
  }
  ui::Refresh();
  platform::Pause(notice.pause);
}

bool SaveSettings() { return SaveSettingsInto(ProgramFileName(), UserSettingsFileName()); }

bool SaveSettingsInto(const std::string& program_file, const std::string& user_file) {
  SettingsNotice notice;
  const bool saved = WriteSettings(program_file, user_file, notice);
  ShowSettingsNotice(notice);
  return saved;
}

void TakeUserSettings() { TakeUserSettingsFor(ProgramFileName(), UserSettingsFileName()); }

UserSettingsOutcome TakeUserSettingsFor(const std::string& program_file, const std::string& user_file) {
  SettingsNotice notice;
  const UserSettingsOutcome outcome = AdoptUserSettings(program_file, user_file, notice);
  ShowSettingsNotice(notice);
  return outcome;
}

}  // namespace config
