// The user's own settings file, for a program file this user cannot write:
// the 170 bytes of the block, laid out as in the program file. Only the
// settings code of this folder uses it.
#pragma once

#include <string>

#include "config/settings.h"

namespace config::detail {

enum class ProgramFileAccess {
  kMissing,      // no such file
  kWritable,     // this user may rewrite it (the file and its folder)
  kNotWritable,  // there, but this user may not rewrite it
};
ProgramFileAccess AccessOf(const std::string& program_file);

// The name as the user knows it: "~/..." for a file in the home folder.
std::string ShownName(const std::string& path);

// Writes the block as a new file beside `path` and renames it over `path`,
// making the folders on the way (mode 0700). "" when done, else why not.
std::string WriteUserSettings(const std::string& path, const SettingsBlock& block);

enum class UserFile { kNone, kSound, kDamaged };
// kSound with the block in `out` when the file holds exactly 170 bytes whose
// strings are within their widths; kNone when there is no such file.
UserFile ReadUserSettings(const std::string& path, SettingsBlock& out);

}  // namespace config::detail
