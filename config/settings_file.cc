// The settings block of another program file: found by the block's symbol
// in the file's own symbol table, since each link places it elsewhere.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace config {
namespace {

constexpr std::string_view BlockSymbol = "_ZN6config12PrinterSetupE";

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<char>> ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<char> bytes;
  char buffer[1 << 16];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

template <typename T>
bool ReadAt(const std::vector<char>& file, std::uint64_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof out) return false;
  std::memcpy(&out, file.data() + offset, sizeof out);
  return true;
}

// The file offset of the block's symbol; nothing in a file without it.
std::optional<std::uint64_t> BlockOffset(const std::vector<char>& file) {
  Elf64_Ehdr header;
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (!ReadAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return std::nullopt;
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) continue;
    const Elf64_Shdr& names = sections[table.sh_link];
    for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      if (!ReadAt(file, table.sh_offset + at, symbol)) return std::nullopt;
      const std::uint64_t name_at = names.sh_offset + symbol.st_name;
      if (symbol.st_size != PrinterSetupSize || symbol.st_shndx >= sections.size() ||
          name_at + BlockSymbol.size() >= file.size() || std::string_view(file.data() + name_at) != BlockSymbol)
        continue;
      const Elf64_Shdr& data = sections[symbol.st_shndx];
      if (data.sh_type != SHT_PROGBITS || symbol.st_value < data.sh_addr) return std::nullopt;
      return symbol.st_value - data.sh_addr + data.sh_offset;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SettingsBlock> SettingsInProgramFile(const std::string& path) {
  const auto file = ReadWhole(path);
  if (!file) return std::nullopt;
  const auto offset = BlockOffset(*file);
  SettingsBlock block;
  if (!offset || !ReadAt(*file, *offset, block)) return std::nullopt;
  return block;
}

}  // namespace config
