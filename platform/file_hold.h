// Holding a file for this process alone, as DOS's "deny all" sharing mode
// did: an exclusive lock on an open file description of it. The system
// drops it when the holder closes it or ends, however it ends, so a killed
// program leaves nothing behind to clear by hand.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// DOS's answer to an open that another program's sharing mode forbids.
inline constexpr uint16_t DosSharingViolation = 32;

enum class FileHold {
  Held,         // handle refers to the file, held
  HeldByOther,  // another open of the file holds it
  Missing,      // there is no such file: nothing to hold
  Failed,       // it could not be opened to be held (the open that uses it will say why)
};

// Opens `name` for reading and holds it without waiting.
FileHold HoldFile(const char* name, int& handle);
// Holds the lock file `name`, which exists only to be held: it is made,
// empty, when missing. It is removed only by its holder, before it lets go;
// a hold taken on a file whose name went meanwhile is taken again on the
// file of that name, so that two programs never hold two files of one
// name. Missing when it is not there and cannot be made, or Failed when it
// cannot be opened (a folder or a file the user may not write or read):
// the caller holds what it can instead.
FileHold HoldLockFile(const char* name, int& handle);
// Gives up a handle of HoldFile.
void ReleaseFile(int handle);
// Whether the file `name` is the file that `handle` holds.
bool HoldsFile(int handle, const char* name);
// Holds on the file with this device and inode, whose name is erased, come
// to hold nothing (they keep no one from a name that is gone), so that the
// caller's close is the file's last and frees it. The handles stay their
// holders' to release.
void EmptyHoldsOn(uint64_t device, uint64_t inode);

// Asked by every rename (DosRename) before it runs, with the file's path
// and the path it is to have: a holder of the new name holds the file
// before it has that name, so that no other program can hold it first.
// False refuses the rename as DOS refuses a file another program holds.
using RenameWatch = bool (*)(const std::string& from, const std::string& to);
void WatchRenames(RenameWatch watch);
// The watch in place; nullptr for none.
RenameWatch CurrentRenameWatch();

}  // namespace platform
