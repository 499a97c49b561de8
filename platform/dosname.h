// DOS file names have no case: a name means the file of its folder that
// matches it letter for letter in any case, and a new file takes its name
// in upper case, as DOS wrote every name.
#pragma once

#include <string>

namespace platform {

// The path of the existing file (or folder) that `name` means: `name`
// itself when it exists as written, else the first entry of its folder
// whose name equals the last part of `name` without regard to the case of
// a-z; `name` itself when none does.
std::string ExistingDosName(const char* name);
// The path a create of `name` makes or replaces: the existing file it
// means, or else `name` with a-z of its last part in upper case (the
// folders are taken as written).
std::string CreatedDosName(const char* name);

}  // namespace platform
