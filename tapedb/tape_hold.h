// The tape database is held for this process while the tape layer works on
// it: from its open or create to its close, and through a rebuild. A second
// program on the same files would keep its own idea of the headers and the
// free slots, and the last to write would lose the other's tapes.
#pragma once

#include <string_view>

namespace tapedb {

// Holds the data file of `name` and, while one lies beside it, its save
// file (the old data during a rebuild), and lets go of any other file held
// before. False, with nothing newly held, when another program holds one
// of them: IsamStatus then reads 10140 with DOS's sharing violation
// (DatabaseInUse).
bool HoldTapeFiles(std::string_view name);
// Lets go of every file held.
void ReleaseTapeFiles();

}  // namespace tapedb
