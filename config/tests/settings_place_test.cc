// Where the settings block lives: in the program file's initialised data, at
// the place that ImageBytesAt finds from the loaded image.
//
// ELF-64 fields read here (little-endian):
//   file header     0x28 e_shoff (8)  0x3A e_shentsize (2)  0x3C e_shnum (2)
//                   0x3E e_shstrndx (2)
//   section header  0x00 sh_name (4)  0x10 sh_addr (8)  0x18 sh_offset (8)
//                   0x20 sh_size (8)
#include <link.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "config/program_file.h"
#include "config/settings.h"
#include "tests/support/scratch.h"

namespace config {
namespace {

using testsupport::ReadWholeFile;

std::uint64_t Little(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

// The name of the section of an ELF file that holds virtual address `vaddr`.
std::string SectionHolding(const std::string& elf, std::uint64_t vaddr) {
  const std::uint64_t table = Little(elf, 0x28, 8);
  const std::uint64_t entry = Little(elf, 0x3A, 2);
  const std::uint64_t count = Little(elf, 0x3C, 2);
  const std::uint64_t names = Little(elf, table + entry * Little(elf, 0x3E, 2) + 0x18, 8);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t header = table + i * entry;
    const std::uint64_t addr = Little(elf, header + 0x10, 8);
    if (addr != 0 && vaddr >= addr && vaddr < addr + Little(elf, header + 0x20, 8))
      return elf.c_str() + names + Little(elf, header, 4);
  }
  return "";
}

int TakeLoadBias(dl_phdr_info* info, std::size_t, void* bias) {
  *static_cast<std::uintptr_t*>(bias) = info->dlpi_addr;
  return 1;  // the program itself comes first
}

TEST(SettingsPlaceTest, BlockLiesInASectionOfItsOwn) {
  std::uintptr_t bias = 0;
  dl_iterate_phdr(TakeLoadBias, &bias);
  const auto vaddr = reinterpret_cast<std::uintptr_t>(&PrinterSetup) - bias;
  const std::string elf = ReadWholeFile("/proc/self/exe");
  EXPECT_EQ(SectionHolding(elf, vaddr), SettingsSection);
  EXPECT_EQ(SectionHolding(elf, vaddr + PrinterSetupSize - 1), SettingsSection);
  EXPECT_NE(SectionHolding(elf, vaddr - 1), SettingsSection);
  EXPECT_NE(SectionHolding(elf, vaddr + PrinterSetupSize), SettingsSection);
}

// Other program files are searched for the block by its section's name:
// found where the loaded image has it, also once stripped (as the package
// is); not found when the section is missing or the file is cut short.
TEST(SettingsPlaceTest, TheBlockIsFoundInOtherProgramFilesByItsSection) {
  testsupport::ScratchDir dir;
  const std::string self = dir.CopyIn("/proc/self/exe", "self");
  const auto run = [](const std::string& command) { return std::system(command.c_str()); };
  ASSERT_EQ(run("strip -o '" + dir.File("stripped") + "' '" + self + "'"), 0);
  ASSERT_EQ(run("objcopy --rename-section " + std::string(SettingsSection) + "=.other '" + self + "' '" +
                dir.File("renamed") + "'"),
            0);
  const std::string whole = dir.Read("self");
  dir.Write("cut", whole.substr(0, whole.size() / 2));
  dir.Write("text", "not a program");

  const auto place = ImageBytesAt(&PrinterSetup, PrinterSetupSize);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(SectionOffsetIn(self, SettingsSection, PrinterSetupSize), place->offset);
  EXPECT_FALSE(SectionOffsetIn(self, SettingsSection, PrinterSetupSize - 1).has_value());
  EXPECT_FALSE(SectionOffsetIn(self, ".data", PrinterSetupSize).has_value());
  const std::string defaults(reinterpret_cast<const char*>(&NewProgramFileSettings), PrinterSetupSize);
  for (const char* name : {"self", "stripped"}) {
    const auto block = SettingsInProgramFile(dir.File(name));
    ASSERT_TRUE(block.has_value()) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&*block), PrinterSetupSize), defaults) << name;
  }
  EXPECT_LT(dir.Read("stripped").size(), whole.size()) << "strip took the symbols away";
  for (const char* name : {"renamed", "cut", "text", "missing"})
    EXPECT_FALSE(SettingsInProgramFile(dir.File(name)).has_value()) << name;
}

TEST(SettingsPlaceTest, ProgramFileHoldsTheValuesOfANewProgramFile) {
  struct Field {
    std::size_t offset;
    std::string_view text;
  };
  const Field fields[] = {{1, "LPT1"},    {6, "015"},      {37, "018"},     {68, "012"},
                          {99, "027048"}, {130, "027064"}, {161, "SONDRIX"}};
  std::string expected(PrinterSetupSize, '\0');
  expected[0] = 1;
  for (const Field& f : fields) {
    expected[f.offset] = static_cast<char>(f.text.size());
    expected.replace(f.offset + 1, f.text.size(), f.text);
  }

  const auto place = ImageBytesAt(&PrinterSetup, PrinterSetupSize);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(ReadWholeFile("/proc/self/exe").substr(place->offset, PrinterSetupSize), expected);
  EXPECT_EQ(std::memcmp(&NewProgramFileSettings, expected.data(), PrinterSetupSize), 0);
}

char zero_filled[PrinterSetupSize];

TEST(SettingsPlaceTest, MemoryWithoutBytesInTheFileHasNoPlace) {
  const char on_stack[8] = {};
  const auto on_heap = std::make_unique<char[]>(8);
  EXPECT_FALSE(ImageBytesAt(zero_filled, sizeof zero_filled).has_value());
  EXPECT_FALSE(ImageBytesAt(on_stack, sizeof on_stack).has_value());
  EXPECT_FALSE(ImageBytesAt(on_heap.get(), 8).has_value());
}

}  // namespace
}  // namespace config
