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

// The block's name in a program file's symbol table.
constexpr std::string_view BlockSymbol = "_ZN6config12PrinterSetupE";

std::optional<std::array<std::byte, PrinterSetupSize>> BlockIn(const std::string& program_file, std::uint64_t offset) {
  std::ifstream file(program_file, std::ios::binary);
  std::array<std::byte, PrinterSetupSize> block;
  file.seekg(static_cast<std::streamoff>(offset));
  if (!file.read(reinterpret_cast<char*>(block.data()), block.size())) return std::nullopt;
  return block;
}

}  // namespace

bool CarrySettings(const std::string& from, const std::string& to) {
  const auto old_at = ObjectOffsetIn(from, BlockSymbol, PrinterSetupSize);
  const auto new_at = ObjectOffsetIn(to, BlockSymbol, PrinterSetupSize);
  if (!old_at || !new_at) return false;
  const auto old_block = BlockIn(from, *old_at);
  const auto new_block = BlockIn(to, *new_at);
  if (!old_block || !new_block) return false;
  return RewriteProgramFile(to, {*new_at, *old_block}, {*new_at, *new_block});
}

// Initialised, writable data: it lies in the program file's data, where
// SaveSettings finds and rewrites it.
constinit SettingsBlock PrinterSetup = NewProgramFileSettings;

bool SaveSettings() { return SaveSettingsInto(ProgramFileName()); }

bool SaveSettingsInto(const std::string& program_file) {
  const auto block = ImageBytesAt(&PrinterSetup, sizeof PrinterSetup);
  const auto headers = ImageHeaderTable();
  if (block && headers && RewriteProgramFile(program_file, *block, *headers)) return true;
  ReportNotSaved(program_file);
  return false;
}

}  // namespace config
