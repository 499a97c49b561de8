#include "tapedb/tape_hold.h"

#include <string>
#include <vector>

#include "isam/errors.h"
#include "isam/isam.h"
#include "platform/file_hold.h"
#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

constexpr uint8_t DosOpenFunction = 0x3D;

std::vector<int>& Held() {
  static auto* held = new std::vector<int>;  // kept for the exit procedure's closes
  return *held;
}

void FailAsInUse() {
  isam::IsamStatus.Ok = false;
  isam::IsamStatus.Error = isam::kUnexpectedDosError;
  isam::IsamStatus.DosError = platform::DosSharingViolation;
  isam::IsamStatus.DosFunction = DosOpenFunction;
}

// The held handle of `path`, taken over from `old` or newly held; -1 when
// there is no such file (or it cannot be opened: the open says why).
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

}  // namespace

bool HoldTapeFiles(std::string_view name) {
  const std::string data = isam::SplitFileblockName(name.substr(0, MaxBaseNameLen)).data;
  std::vector<int> old = Held(), now;
  bool free = true;
  for (const char* extension : {"DAT", "SAV"}) {
    free = free && Hold(isam::ForceExtension(data, extension), old, now);
  }
  if (!free) {
    // What was held stays held; what this call took is let go.
    for (int handle : now) {
      bool was_held = false;
      for (int h : Held()) was_held = was_held || h == handle;
      if (!was_held) platform::ReleaseFile(handle);
    }
    FailAsInUse();
    return false;
  }
  for (int handle : old) platform::ReleaseFile(handle);
  Held() = now;
  return true;
}

void ReleaseTapeFiles() {
  for (int handle : Held()) platform::ReleaseFile(handle);
  Held().clear();
}

bool DatabaseInUse() {
  return !isam::IsamStatus.Ok && isam::IsamStatus.Error == isam::kUnexpectedDosError &&
         isam::IsamStatus.DosError == platform::DosSharingViolation;
}

}  // namespace tapedb
