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

}  // namespace

FileHold HoldFile(const char* name, int& handle) {
  int fd;
  do {
    fd = ::open(ExistingDosName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? FileHold::Missing : FileHold::Failed;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    Holds& holds = Current();
    const std::lock_guard<std::mutex> guard(holds.lock);
    holds.handles.push_back(fd);
    handle = fd;
    return FileHold::Held;
  }
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? FileHold::HeldByOther : FileHold::Failed;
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

bool HoldsFile(int handle, const char* name) {
  struct stat held {
  }, named{};
  return handle >= 0 && ::fstat(handle, &held) == 0 && ::stat(ExistingDosName(name).c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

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

}  // namespace platform
