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
#include <vector>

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
// for the rest of the run whether or not WriteSettings succeeds.
extern SettingsBlock PrinterSetup;

// What the user is to be told after a save or the reading of the user's
// settings file: sentences, each from a new line, and the pause (in pause
// steps) after them; none when all went as it should. The screens show it
// (config/screens.h).
struct SettingsNotice {
  std::vector<std::string> sentences;
  std::uint32_t pause = 0;
};

// $XDG_CONFIG_HOME/sondrix/settings, or ~/.config/sondrix/settings when
// that variable is unset or not an absolute path.
std::string UserSettingsFileName();

// Copies the settings block of the program file `from` into the program
// file `to`, both builds of this program (a rebuild keeps the user's
// settings so): only those 170 bytes of `to` change. False, changing
// nothing, when either file holds no block or `to` cannot be rewritten.
bool CarrySettings(const std::string& from, const std::string& to);

// Writes the 170 bytes of PrinterSetup into `program_file`, laid out as the
// running program's file (itself, or a copy for tests), at the place they
// were loaded from; nothing else in the file changes. A program file that
// this user may not rewrite (a copy installed for every user) keeps the
// settings in the user's settings file `user_file` instead, and the notice
// says where they went. When neither can be done the notice says that the
// changes have not been saved. False when nothing was saved.
bool WriteSettings(const std::string& program_file, const std::string& user_file, SettingsNotice& notice);

// When this user may not rewrite `program_file` and `user_file` holds a
// sound block, that block replaces PrinterSetup (kTaken); a file that is
// there but not sound is ignored, and the notice says so (kIgnored). A
// program file the user may write keeps its own settings (kNotRead).
enum class UserSettingsOutcome { kNotRead, kTaken, kIgnored };
UserSettingsOutcome AdoptUserSettings(const std::string& program_file, const std::string& user_file,
                                      SettingsNotice& notice);

// The settings block saved in another copy of the program's file, as that
// copy would load it; nothing when the file cannot be read or holds none.
std::optional<SettingsBlock> SettingsInProgramFile(const std::string& path);

// The settings that the program file at `path` starts with for this user:
// its own block, or the user's settings file when the user may not rewrite
// the program file and that file is sound (as AdoptUserSettings decides,
// without a word). Nothing when the program file holds no block.
std::optional<SettingsBlock> SettingsOfProgram(const std::string& path);

}  // namespace config
