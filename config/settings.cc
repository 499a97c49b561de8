#include "config/settings.h"

#include <array>
#include <fstream>
#include <optional>

#include "config/program_file.h"
#include "platform/pause.h"
#include "ui/screen.h"
#include "ui/textout.h"

namespace config {
namespace {

// On a cleared screen, so that the user sees it during the pause.
void ReportNotSaved(const std::string& program_file) {
  ui::ClearWindow();
  ui::GotoXY(12, 7);
  ui::WriteLine(program_file + " can not be found. Changes have not been saved.");
  ui::Refresh();
  platform::Pause(100'000);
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

bool SaveSettings() { return SaveSettingsInto(ProgramFileName()); }

bool SaveSettingsInto(const std::string& program_file) {
  const auto block = ImageBytesAt(&PrinterSetup, sizeof PrinterSetup);
  const auto headers = ImageHeaderTable();
  if (block && headers && RewriteProgramFile(program_file, *block, *headers)) return true;
  ReportNotSaved(program_file);
  return false;
}

}  // namespace config
