// PrinterSetup: the settings block kept inside the program's own file
// (PrinterSetupSize = 170 bytes, counted strings, bytes after a string's
// length kept as they are):
//
//   offset  bytes  field              new program file
//      0       1   IbmCharset         1 (0 false, 1 true)
//      1       5   PrinterPort        "LPT1"   (at most 4)
//      6      31   StartCompressed    "015"    (at most 30, groups of 3 digits)
//     37      31   StopCompressed     "018"
//     68      31   FormFeed           "012"
//     99      31   EightLinesPerInch  "027048"
//    130      31   ResetPrinter       "027064"
//    161       9   DatabaseName       "SONDRIX" (at most 8, no extension)
//
// In a new program file every byte after a string's length is 0. The block
// is initialised data of the program, so the loader brings in whatever was
// last saved into the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "tapedb/counted_string.h"

namespace config {

inline constexpr std::size_t PrinterSetupSize = 170;

using PortName = tapedb::CountedString<4>;
using PrinterCode = tapedb::CountedString<30>;
using DatabaseBaseName = tapedb::CountedString<8>;

struct SettingsBlock {
  std::uint8_t IbmCharset;
  PortName PrinterPort;
  PrinterCode StartCompressed;
  PrinterCode StopCompressed;
  PrinterCode FormFeed;
  PrinterCode EightLinesPerInch;
  PrinterCode ResetPrinter;
  DatabaseBaseName DatabaseName;
};

static_assert(sizeof(SettingsBlock) == PrinterSetupSize);
static_assert(alignof(SettingsBlock) == 1);
static_assert(std::is_trivially_copyable_v<SettingsBlock>);
static_assert(std::is_standard_layout_v<SettingsBlock>);
static_assert(offsetof(SettingsBlock, IbmCharset) == 0);
static_assert(offsetof(SettingsBlock, PrinterPort) == 1);
static_assert(offsetof(SettingsBlock, StartCompressed) == 6);
static_assert(offsetof(SettingsBlock, StopCompressed) == 37);
static_assert(offsetof(SettingsBlock, FormFeed) == 68);
static_assert(offsetof(SettingsBlock, EightLinesPerInch) == 99);
static_assert(offsetof(SettingsBlock, ResetPrinter) == 130);
static_assert(offsetof(SettingsBlock, DatabaseName) == 161);

inline constexpr SettingsBlock NewProgramFileSettings = {
    1,
    tapedb::MakeCountedString<4>("LPT1"),
    tapedb::MakeCountedString<30>("015"),
    tapedb::MakeCountedString<30>("018"),
    tapedb::MakeCountedString<30>("012"),
    tapedb::MakeCountedString<30>("027048"),
    tapedb::MakeCountedString<30>("027064"),
    tapedb::MakeCountedString<8>("SONDRIX"),
};

// The name of the program file's section that holds PrinterSetup and
// nothing else.
inline constexpr char SettingsSection[] = "sondrix_settings";

// The program's settings. Screens change them in place; the changes hold
// for the rest of the run whether or not SaveSettings succeeds.
extern SettingsBlock PrinterSetup;

// Writes the 170 bytes of PrinterSetup into the program file (at the place
// they were loaded from; nothing else in the file changes). When that cannot
// be done it writes "<program file> can not be found. Changes have not been
// saved." as a line of plain text, pauses, and returns false.
bool SaveSettings();

// Copies the settings block of the program file `from` into the program
// file `to`, both builds of this program (a rebuild keeps the user's
// settings so): only those 170 bytes of `to` change. False, changing
// nothing, when either file holds no block or `to` cannot be rewritten.
bool CarrySettings(const std::string& from, const std::string& to);

// SaveSettings into `program_file`, which must be laid out as the running
// program's file (a copy of it, for tests); it is refused otherwise.
bool SaveSettingsInto(const std::string& program_file);

// The settings block saved in another copy of the program's file, as that
// copy would load it; nothing when the file cannot be read or holds none.
std::optional<SettingsBlock> SettingsInProgramFile(const std::string& path);

}  // namespace config
