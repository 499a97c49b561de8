// The settings block of another program file: found by the name of the
// section that holds it and nothing else, since each link places it
// elsewhere (and the package strips the symbol table).
#include <fstream>

#include "config/program_file.h"
#include "config/settings.h"

namespace config {

std::optional<SettingsBlock> SettingsInProgramFile(const std::string& path) {
  const auto offset = SectionOffsetIn(path, SettingsSection, PrinterSetupSize);
  if (!offset) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  SettingsBlock block;
  file.seekg(static_cast<std::streamoff>(*offset));
  if (!file.read(reinterpret_cast<char*>(&block), sizeof block)) return std::nullopt;
  return block;
}

}  // namespace config
