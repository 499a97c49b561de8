#include "config/settings.h"

#include <optional>
#include <string_view>
#include <vector>

#include "config/program_file.h"
#include "config/user_settings.h"

namespace config {
namespace {

using detail::ProgramFileAccess;

// Long enough to read two lines.
constexpr std::uint32_t kReadingPause = 350'000;

constexpr std::string_view kCannotChange = "The program file cannot be changed by this user.";

bool SaveForUser(const std::string& user_file, SettingsNotice& notice) {
  const std::string shown = detail::ShownName(user_file);
  if (const std::string why = detail::WriteUserSettings(user_file, PrinterSetup); !why.empty()) {
    notice = {{std::string(kCannotChange), "The settings could not be kept in " + shown + ": " + why + ".",
               "Changes have not been saved."},
              kReadingPause};
    return false;
  }
  notice = {{std::string(kCannotChange), "The settings were kept for this user in " + shown + "."}, kReadingPause};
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
// the file hold it at the same place, where WriteSettings finds and rewrites
// it, and other program files are searched for it by the section's name.
[[gnu::section("sondrix_settings")]] constinit SettingsBlock PrinterSetup = NewProgramFileSettings;
static_assert(std::string_view(SettingsSection) == "sondrix_settings");

bool WriteSettings(const std::string& program_file, const std::string& user_file, SettingsNotice& notice) {
  notice = {};
  if (detail::AccessOf(program_file) == ProgramFileAccess::kNotWritable) return SaveForUser(user_file, notice);
  const auto block = ImageBytesAt(&PrinterSetup, sizeof PrinterSetup);
  const auto headers = ImageHeaderTable();
  if (block && headers && RewriteProgramFile(program_file, *block, *headers)) return true;
  notice = {{program_file + " can not be found. Changes have not been saved."}, 100'000};
  return false;
}

UserSettingsOutcome AdoptUserSettings(const std::string& program_file, const std::string& user_file,
                                      SettingsNotice& notice) {
  notice = {};
  switch (UserBlockFor(program_file, user_file, PrinterSetup)) {
    case detail::UserFile::kNone: return UserSettingsOutcome::kNotRead;
    case detail::UserFile::kSound: return UserSettingsOutcome::kTaken;
    case detail::UserFile::kDamaged: break;
  }
  notice = {{"The settings in " + detail::ShownName(user_file) +
             " are damaged and were ignored: those of the program file are used."},
            kReadingPause};
  return UserSettingsOutcome::kIgnored;
}

std::optional<SettingsBlock> SettingsOfProgram(const std::string& path) {
  auto block = SettingsInProgramFile(path);
  if (block) UserBlockFor(path, UserSettingsFileName(), *block);
  return block;
}

}  // namespace config
