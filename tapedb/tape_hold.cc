#include "tapedb/tape_hold.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/errors.h"
#include "isam/isam.h"
#include "platform/dosname.h"
#include "platform/file_hold.h"
#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

constexpr uint8_t DosOpenFunction = 0x3D;

// What this process holds of one name.
struct NameHold {
  std::string lock_path;   // as the lock file is made: the name's key
  std::string data;        // the data file's path from the root
  int lock = -1;           // the lock file's handle; -1 when it could not be had
  std::vector<int> files;  // the data and save files' handles
};

std::vector<NameHold>& Holds() {
  static auto* holds = new std::vector<NameHold>;  // kept for the exit procedure's closes
  return *holds;
}

void FailAsInUse() {
  isam::IsamStatus.Ok = false;
  isam::IsamStatus.Error = isam::kUnexpectedDosError;
  isam::IsamStatus.DosError = platform::DosSharingViolation;
  isam::IsamStatus.DosFunction = DosOpenFunction;
}

std::string DataFileOf(std::string_view name) {
  return isam::ForceExtension(isam::SplitFileblockName(name.substr(0, MaxBaseNameLen)).data, "DAT");
}

// Names are relative to the current folder, which a program may change
// while it holds them: a hold is known by the path from the root.
std::string FromRoot(const std::string& path) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  return error ? path : whole.lexically_normal().string();
}

std::string LockPathOf(const std::string& data) {
  return FromRoot(platform::CreatedDosName(isam::ForceExtension(data, "LCK").c_str()));
}

std::vector<NameHold>::iterator Find(std::string_view name) {
  const std::string key = LockPathOf(DataFileOf(name));
  return std::find_if(Holds().begin(), Holds().end(), [&](const NameHold& h) { return h.lock_path == key; });
}

// A lock file beside no file of its database (an open that found none, a
// make that failed) guards nothing and goes, while it is still held: a
// program that opened it meanwhile finds its name gone once it holds it,
// and takes a new one.
void EraseLockOfNothing(const NameHold& hold) {
  if (hold.lock < 0 || !platform::HoldsFile(hold.lock, hold.lock_path.c_str())) return;
  for (const char* extension : {"DAT", "IX", "SAV"}) {
    std::error_code error;
    const std::string file = isam::ForceExtension(hold.data, extension);
    if (std::filesystem::exists(platform::ExistingDosName(file.c_str()), error) || error) return;
  }
  std::error_code error;
  std::filesystem::remove(hold.lock_path, error);
}

void Release(const NameHold& hold) {
  EraseLockOfNothing(hold);
  platform::ReleaseFile(hold.lock);
  for (int handle : hold.files) platform::ReleaseFile(handle);
}

// The held handle of `path`, taken over from `old` or newly held; none
// when there is no such file (or it cannot be opened: the open says why).
// False when another program holds it.
bool Hold(const std::string& path, std::vector<int>& old, std::vector<int>& now) {
  for (auto it = old.begin(); it != old.end(); ++it) {
    if (platform::HoldsFile(*it, path.c_str())) {
      now.push_back(*it);
      old.erase(it);
      return true;
    }
  }
  int handle = -1;
  const platform::FileHold hold = platform::HoldFile(path.c_str(), handle);
  if (hold == platform::FileHold::Held) now.push_back(handle);
  return hold != platform::FileHold::HeldByOther;
}

// The lock file's hold; -1 in `handle` when it cannot be had. False when
// another program holds it.
bool HoldLock(const std::string& path, int& handle) {
  const platform::FileHold hold = platform::HoldLockFile(path.c_str(), handle);
  if (hold != platform::FileHold::Held) handle = -1;
  return hold != platform::FileHold::HeldByOther;
}

// A new data file of a held name (a make's, or a rebuild's) is held
// before it has that name: no one else can hold it first.
bool HoldBeforeRename(const std::string& from, const std::string& to) {
  for (NameHold& hold : Holds()) {
    if (FromRoot(platform::CreatedDosName(hold.data.c_str())) != FromRoot(to)) continue;
    int handle = -1;
    const platform::FileHold held = platform::HoldFile(from.c_str(), handle);
    if (held == platform::FileHold::Held) hold.files.push_back(handle);
    return held != platform::FileHold::HeldByOther;
  }
  return true;
}

}  // namespace

bool HoldTapeFiles(std::string_view name) {
  platform::WatchRenames(HoldBeforeRename);
  const auto kept = Find(name);
  NameHold now;
  now.data = FromRoot(DataFileOf(name));
  now.lock_path = LockPathOf(now.data);
  std::vector<int> old;
  if (kept != Holds().end()) {
    // A lock file erased and made again is another file: held afresh.
    if (platform::HoldsFile(kept->lock, now.lock_path.c_str())) now.lock = kept->lock;
    old = kept->files;
  }
  const bool had_lock = now.lock >= 0;
  bool free = had_lock || HoldLock(now.lock_path, now.lock);
  for (const char* extension : {"DAT", "SAV"}) {
    free = free && Hold(isam::ForceExtension(now.data, extension), old, now.files);
  }
  // Without the lock file, a program that can make it may have made it
  // since: it holds the name, or this one does now.
  if (free && now.lock < 0) free = HoldLock(now.lock_path, now.lock);
  if (!free) {
    // What was held stays held; what this call took is let go.
    if (!had_lock) platform::ReleaseFile(now.lock);
    for (int handle : now.files) {
      if (kept == Holds().end() || std::find(kept->files.begin(), kept->files.end(), handle) == kept->files.end()) {
        platform::ReleaseFile(handle);
      }
    }
    FailAsInUse();
    return false;
  }
  for (int handle : old) platform::ReleaseFile(handle);
  if (kept != Holds().end()) {
    if (kept->lock != now.lock) platform::ReleaseFile(kept->lock);
    *kept = now;
  } else {
    Holds().push_back(now);
  }
  return true;
}

bool HoldsTapeFiles(std::string_view name) { return Find(name) != Holds().end(); }

void ReleaseTapeFilesOf(std::string_view name) {
  const auto held = Find(name);
  if (held == Holds().end()) return;
  Release(*held);
  Holds().erase(held);
}

void ReleaseTapeFilesOtherThan(std::string_view name) {
  const std::string key = LockPathOf(DataFileOf(name));
  std::erase_if(Holds(), [&](const NameHold& h) {
    if (h.lock_path == key) return false;
    Release(h);
    return true;
  });
}

void ReleaseTapeFiles() {
  for (const NameHold& hold : Holds()) Release(hold);
  Holds().clear();
}

bool DatabaseInUse() {
  return !isam::IsamStatus.Ok && isam::IsamStatus.Error == isam::kUnexpectedDosError &&
         isam::IsamStatus.DosError == platform::DosSharingViolation;
}

}  // namespace tapedb
