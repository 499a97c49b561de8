#include "platform/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosfile.h"
#include "platform/dosname.h"

namespace platform {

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
    handle = fd;
    return FileHold::Held;
  }
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? FileHold::HeldByOther : FileHold::Failed;
}

void ReleaseFile(int handle) {
  if (handle < 0) return;
  // A hold on a file whose name is gone (a rebuild's old data) may be the
  // file's last descriptor: its close frees all of it, which the user need
  // not wait for.
  struct stat st {};
  if (::fstat(handle, &st) == 0 && st.st_nlink == 0) return CloseErasedDescriptor(handle);
  ::close(handle);
}

bool HoldsFile(int handle, const char* name) {
  struct stat held {}, named {};
  return handle >= 0 && ::fstat(handle, &held) == 0 && ::stat(ExistingDosName(name).c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace platform
