#include "platform/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/dosfile.h"
#include "platform/dosname.h"

namespace platform {
namespace {

// The descriptors HoldFile handed out and not yet released. Never
// destroyed: the thread of an erased close may still look at them.
struct Holds {
  std::mutex lock;
  std::vector<int> handles;
};

Holds& Current() {
  static auto* holds = new Holds;
  return *holds;
}

RenameWatch rename_watch = nullptr;

void Remember(int fd) {
  Holds& holds = Current();
  const std::lock_guard<std::mutex> guard(holds.lock);
  holds.handles.push_back(fd);
}

bool LockWithoutWaiting(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool SameFile(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

FileHold HoldFile(const char* name, int& handle) {
  int fd;
  do {
    fd = ::open(ExistingDosName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? FileHold::Missing : FileHold::Failed;
  if (LockWithoutWaiting(fd)) {
    Remember(fd);
    handle = fd;
    return FileHold::Held;
  }
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? FileHold::HeldByOther : FileHold::Failed;
}

FileHold HoldLockFile(const char* name, int& handle) {
  const std::string path = CreatedDosName(name);
  // A lock file that someone erased and made again while this open waited
  // for it is not the one the next program will hold: held again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      struct stat st {};
      return ::stat(path.c_str(), &st) != 0 ? FileHold::Missing : FileHold::Failed;
    }
    if (!LockWithoutWaiting(fd)) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? FileHold::HeldByOther : FileHold::Failed;
    }
    if (SameFile(fd, path)) {
      Remember(fd);
      handle = fd;
      return FileHold::Held;
    }
    ::close(fd);
  }
  return FileHold::Failed;
}

void ReleaseFile(int handle) {
  if (handle < 0) return;
  {
    Holds& holds = Current();
    const std::lock_guard<std::mutex> guard(holds.lock);
    std::erase(holds.handles, handle);
  }
  // A hold on a file whose name is gone (a rebuild's old data) may be the
  // file's last descriptor: its close frees all of it, which the user need
  // not wait for.
  struct stat st {};
  if (::fstat(handle, &st) == 0 && st.st_nlink == 0) return CloseErasedDescriptor(handle);
  ::close(handle);
}

bool HoldsFile(int handle, const char* name) { return handle >= 0 && SameFile(handle, ExistingDosName(name)); }

void EmptyHoldsOn(uint64_t device, uint64_t inode) {
  Holds& holds = Current();
  const std::lock_guard<std::mutex> guard(holds.lock);
  int nothing = -1;
  for (int handle : holds.handles) {
    struct stat st {};
    if (::fstat(handle, &st) != 0 || st.st_dev != device || st.st_ino != inode) continue;
    if (nothing < 0) nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (nothing < 0) break;  // the hold stays; its release frees the file
    ::dup3(nothing, handle, O_CLOEXEC);
  }
  if (nothing >= 0) ::close(nothing);
}

void WatchRenames(RenameWatch watch) { rename_watch = watch; }

RenameWatch CurrentRenameWatch() { return rename_watch; }

}  // namespace platform
