// The tape database is held for this process while the tape layer works on
// it: from before anything of it is opened or made to its last close,
// through its rebuilds and reopens. A second program on the same
// files would keep its own idea of the headers and the free slots, and the
// last to write would lose the other's tapes.
//
// The hold of a name is its lock file (NAME.LCK, made when missing and
// removed only by a holder that leaves no database beside it), and its
// data file and, while one lies beside it, its
// save file (the old data during a rebuild). Every program that may make
// or change the files can make the lock file; a reader in a folder where
// it cannot holds the data and save files alone, which every holder of the
// lock file holds too, from the moment each has its name.
#pragma once

#include <string_view>

namespace tapedb {

// Holds the files of `name`, keeping what this process holds of other
// names. False, with nothing newly held, when another program holds one of
// them: IsamStatus then reads 10140 with DOS's sharing violation
// (DatabaseInUse).
bool HoldTapeFiles(std::string_view name);
// Whether this process holds the files of `name`.
bool HoldsTapeFiles(std::string_view name);
// Lets go of the files of `name`, or of every name but `name`.
void ReleaseTapeFilesOf(std::string_view name);
void ReleaseTapeFilesOtherThan(std::string_view name);
// Lets go of every file held.
void ReleaseTapeFiles();

}  // namespace tapedb
