#include "platform/dosfile.h"
#include "platform/file_hold.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/crash_point.h"
#include "platform/dosname.h"
#include "platform/iofault.h"

namespace platform {
namespace {

// errno → DOS error code, for every operation. ENOENT is not here: whether
// it means a missing file (2) or a missing directory (3) depends on the
// operation and the path.
struct ErrnoToDos {
  int error;
  uint16_t dos;
};
// clang-format off
constexpr ErrnoToDos kErrnoToDos[] = {
    {EMFILE, DosTooManyOpenFiles}, {ENFILE, DosTooManyOpenFiles},
    {EACCES, DosAccessDenied},     {EPERM, DosAccessDenied},
    {EROFS, DosAccessDenied},      {ETXTBSY, DosAccessDenied},
    {EEXIST, DosAccessDenied},     {EISDIR, DosAccessDenied},
    {EBADF, DosInvalidHandle},     {ENOMEM, DosNotEnoughMemory},
    {EXDEV, DosNotSameDevice},     {ENOTDIR, DosPathNotFound},
    {ENAMETOOLONG, DosPathNotFound},
};
// clang-format on

// Errors that mean the disk took fewer bytes than asked: a short write.
constexpr int kDiskFull[] = {ENOSPC, EFBIG, EDQUOT};

bool IsDiskFull(int error) {
  for (int e : kDiskFull) {
    if (e == error) return true;
  }
  return false;
}

// What the handle refers to: the name (for the test seam) and the DOS file
// pointer, kept here so that each transfer is a single pread or pwrite; and
// the file's first bytes mapped into memory, when DosMap has mapped them,
// where a write is a copy.
struct HandleState {
  bool open = false;
  int64_t position = 0;
  std::string name;
  uint8_t* view = nullptr;
  uint32_t view_length = 0;
  // Reads through a read-only mapping (DosReadThroughMap): the mapping may
  // reach past the file's end, copies never beyond the size last seen.
  bool read_mapped = false;
  const uint8_t* read_view = nullptr;
  uint64_t read_view_length = 0;
  uint64_t known_size = 0;
  // Reads seen so far in each WarmBlock of the file (up to ReadsToWarm),
  // while the mapping stays: see ReadFromMap.
  std::vector<uint8_t> block_reads;
};

// Never destroyed: the engine's exit procedure closes files after static
// objects may already be gone.
std::vector<HandleState>& Handles() {
  static auto* handles = new std::vector<HandleState>;
  return *handles;
}

HandleState* Find(int handle) {
  std::vector<HandleState>& handles = Handles();
  if (handle < 0 || static_cast<size_t>(handle) >= handles.size()) {
    return nullptr;
  }
  HandleState& state = handles[static_cast<size_t>(handle)];
  return state.open ? &state : nullptr;
}

void Remember(int handle, const char* name) {
  std::vector<HandleState>& handles = Handles();
  if (static_cast<size_t>(handle) >= handles.size()) {
    handles.resize(static_cast<size_t>(handle) + 1);
  }
  handles[static_cast<size_t>(handle)] = HandleState{};
  handles[static_cast<size_t>(handle)].open = true;
  handles[static_cast<size_t>(handle)].name = name;
}

// The read mapping alone; the next read that needs it maps it again.
void UnmapForReading(HandleState& state) {
  if (state.read_view != nullptr) {
    ::munmap(const_cast<uint8_t*>(state.read_view), state.read_view_length);
  }
  state.read_view = nullptr;
  state.read_view_length = 0;
  state.block_reads.clear();
}

void Unmap(HandleState& state) {
  if (state.view != nullptr) ::munmap(state.view, state.view_length);
  state.view = nullptr;
  state.view_length = 0;
  UnmapForReading(state);
}

// Whether the bytes [position, position + count) lie in the mapped view.
bool InView(const HandleState& state, uint32_t count) {
  return state.view != nullptr && state.position >= 0 &&
         static_cast<uint64_t>(state.position) + count <= state.view_length;
}

bool DirectoryOfExists(const char* name) {
  std::string path(name);
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  path.resize(slash == 0 ? 1 : slash);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT of a name: the file is missing (2), or its directory is (3).
uint16_t MissingCode(const char* name) { return DirectoryOfExists(name) ? DosFileNotFound : DosPathNotFound; }

DosResult FromErrno(int error) {
  DosResult r;
  if (error == ENOMEDIUM) {
    r.drive_not_ready = true;
    return r;
  }
  for (const ErrnoToDos& e : kErrnoToDos) {
    if (e.error == error) {
      r.error = e.dos;
      return r;
    }
  }
  r.error = static_cast<uint16_t>(DosUnmappedErrnoBase + error);
  return r;
}

// The failure of a call on a name; ENOENT as `missing`.
DosResult NameFailure(int error, uint16_t missing) {
  if (error == ENOENT) return DosResult{missing, false};
  return FromErrno(error);
}

// Opens with the POSIX flags and takes the handle on; a directory is refused
// as DOS refuses it.
DosResult OpenHandle(const char* name, int flags, uint16_t missing, int& handle) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return NameFailure(errno, missing);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return DosResult{DosAccessDenied, false};
  }
  Remember(fd, name);
  handle = fd;
  return {};
}

// A copy out of a mapping that a bus error (the file cut short underneath,
// by another program) ends as a failure instead of ending the process. The
// handler is reached only while a copy runs on this thread; any other bus
// error goes to the action that was there before.
thread_local sigjmp_buf* copy_escape = nullptr;
struct sigaction earlier_bus_action {};

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (copy_escape != nullptr) siglongjmp(*copy_escape, 1);
  if (earlier_bus_action.sa_flags & SA_SIGINFO) {
    if (earlier_bus_action.sa_sigaction != nullptr) {
      return earlier_bus_action.sa_sigaction(signal, info, context);
    }
  } else if (earlier_bus_action.sa_handler != SIG_IGN && earlier_bus_action.sa_handler != SIG_DFL) {
    return earlier_bus_action.sa_handler(signal);
  }
  // The default action: the faulting access runs again and ends the process.
  ::sigaction(SIGBUS, &earlier_bus_action, nullptr);
}

bool CatchBusErrors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked while it runs, so that leaving it by a jump that keeps
    // the signal mask (one system call fewer per copy) leaves it unblocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &earlier_bus_action) == 0;
  }();
  return installed;
}

bool GuardedCopy(uint8_t* to, const uint8_t* from, uint32_t count) {
  sigjmp_buf escape;
  if (sigsetjmp(escape, 0) != 0) {
    copy_escape = nullptr;
    return false;
  }
  copy_escape = &escape;
  // Keeps the copy between the two stores the handler looks at.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copy_escape = nullptr;
  return true;
}

uint64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Maps at least `end` bytes, and room to grow beyond them so that a file
// that grows a record at a time is not mapped again for each.
bool MapForReading(HandleState& state, int fd, uint64_t end) {
  constexpr uint64_t kLeast = uint64_t{1} << 20;
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  uint64_t length = std::max({end + end / 2, state.read_view_length * 2, kLeast});
  length = (length + page - 1) / page * page;
  void* view = MAP_FAILED;
  if (state.read_view != nullptr) {
    view = ::mremap(const_cast<uint8_t*>(state.read_view), state.read_view_length, length, MREMAP_MAYMOVE);
    if (view == MAP_FAILED) UnmapForReading(state);
  } else {
    view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  }
  if (view == MAP_FAILED) {
    state.read_mapped = false;  // reads go through the system from now on
    return false;
  }
  state.read_view = static_cast<const uint8_t*>(view);
  state.read_view_length = length;
  return true;
}

// The first touch of a mapped page costs the system a fault that maps the
// pages around it, a few times a read call's cost: a part of the file
// read only here and there (a page of the browser's rows among a million
// tapes) is cheaper to read through the system. So a block of the file is
// read through the mapping only from its ReadsToWarm + 1-th read on; one
// read often reads it many times over.
constexpr int WarmBlockShift = 16;  // the pages one fault maps
constexpr uint8_t ReadsToWarm = 2;

// Whether the bytes [from, end) lie in blocks read often enough to be read
// through the mapping; counts this read in them otherwise.
bool Warm(HandleState& state, uint64_t from, uint64_t end) {
  const uint64_t first = from >> WarmBlockShift;
  const uint64_t last = (end - 1) >> WarmBlockShift;
  if (state.block_reads.size() <= last) {
    state.block_reads.resize(std::max(last + 1, (state.known_size >> WarmBlockShift) + 1));
  }
  bool warm = true;
  for (uint64_t b = first; b <= last; ++b) {
    uint8_t& reads = state.block_reads[b];
    if (reads < ReadsToWarm) {
      ++reads;
      warm = false;
    }
  }
  return warm;
}

// A read wholly within the file copied out of the mapping; false when the
// read must go through the system instead.
bool ReadFromMap(HandleState& state, int fd, uint8_t* buffer, uint32_t count) {
  const uint64_t end = static_cast<uint64_t>(state.position) + count;
  if (end > state.known_size) {
    state.known_size = SizeOf(fd);
    if (end > state.known_size) return false;  // the end of the file: a short read
  }
  if (!Warm(state, static_cast<uint64_t>(state.position), end)) return false;
  if (end > state.read_view_length && !MapForReading(state, fd, state.known_size)) return false;
  if (GuardedCopy(buffer, state.read_view + state.position, count)) return true;
  state.known_size = SizeOf(fd);  // cut short underneath
  return false;
}

DosResult ReadAt(HandleState& state, int fd, uint8_t* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (state.position < 0) return {};  // before the start: nothing to read
  if (state.read_mapped && count > 0 && ReadFromMap(state, fd, buffer, count)) {
    done = count;
    state.position += count;
    return {};
  }
  while (done < count) {
    ssize_t n = ::pread(fd, buffer + done, count - done, state.position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(errno);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
    state.position += n;
  }
  return {};
}

DosResult WriteAt(HandleState& state, int fd, const uint8_t* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (state.position < 0) return {};  // no byte lies before the start
  if (InView(state, count)) {
    std::copy_n(buffer, count, state.view + state.position);
    done = count;
    state.position += count;
    return {};
  }
  while (done < count) {
    ssize_t n = ::pwrite(fd, buffer + done, count - done, state.position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && IsDiskFull(errno)) break;
    if (n < 0) return FromErrno(errno);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
    state.position += n;
  }
  if (state.read_mapped) {
    state.known_size = std::max(state.known_size, static_cast<uint64_t>(state.position));
  }
  return {};
}

// A crash test's planned kill: before the call, or once part of a write
// has reached the file.
void DieIfDue(IoOp op, std::string_view name) {
  uint32_t through = 0;
  if (CrashDue(op, name, 0, through)) Crash();
}

void DieInWriteIfDue(HandleState& state, int fd, const void* buffer, uint32_t count) {
  uint32_t through = count;
  if (!CrashDue(IoOp::Write, state.name, state.position, through)) return;
  uint32_t done = 0;
  if (count > 0) WriteAt(state, fd, static_cast<const uint8_t*>(buffer), through, done);
  Crash();
}

DosResult CutAt(HandleState& state, int fd) {
  if (state.position < 0) return FromErrno(EINVAL);
  // A store into mapped bytes past the end of the file would fault, and so
  // would a copy out of them.
  if (state.position < state.view_length) Unmap(state);
  UnmapForReading(state);
  state.known_size = 0;  // seen afresh by the next read
  if (::ftruncate(fd, state.position) != 0) {
    if (IsDiskFull(errno)) return {};  // nothing to report for a count of 0
    return FromErrno(errno);
  }
  return {};
}

// The test seam's full or read-only disk: whether this call is to fail.
int FileSize(int fd, int64_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  size = st.st_size;
  return 0;
}

bool Exists(const char* name) {
  struct stat st {};
  return ::stat(name, &st) == 0;
}

// A write (or a cut) that ends past the file's end needs new space. One
// within the mapped view is a store into memory that the system takes
// whatever becomes of the disk: it makes no call that could fail.
int DiskRefusesWrite(const HandleState& state, int fd, uint32_t count) {
  if (!DiskFaultArmed() || InView(state, count)) return 0;
  int64_t size = 0;
  FileSize(fd, size);
  return NoteDiskUse({true, state.position + count > size});
}

int DiskRefusesName(const char* name, bool makes_file) {
  if (!DiskFaultArmed()) return 0;
  return NoteDiskUse({true, makes_file && !Exists(name)});
}

}  // namespace

DosResult DosCreate(const char* name, int& handle) {
  DieIfDue(IoOp::Create, name);
  if (int e = NoteIo(name, IoOp::Create, 0, 0)) {
    return NameFailure(e, DosPathNotFound);
  }
  if (int e = DiskRefusesName(name, true)) return NameFailure(e, DosPathNotFound);
  const std::string path = CreatedDosName(name);
  return OpenHandle(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, DosPathNotFound, handle);
}

DosResult DosOpen(const char* name, uint8_t access, int& handle) {
  if (int e = NoteIo(name, IoOp::Open, 0, 0)) {
    return NameFailure(e, MissingCode(name));
  }
  int flags;
  switch (access & 0x07) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return DosResult{DosInvalidAccess, false};
  }
  // Bit 3 is reserved and sharing modes end at 40h (deny none); bit 7, the
  // inheritance flag, means nothing here.
  if ((access & 0x08) != 0 || (access & 0x70) > 0x40) {
    return DosResult{DosInvalidAccess, false};
  }
  if (flags != O_RDONLY) {
    if (int e = DiskRefusesName(name, false)) return NameFailure(e, MissingCode(name));
  }
  const std::string path = ExistingDosName(name);
  DosResult r = OpenHandle(path.c_str(), flags, DosFileNotFound, handle);
  if (r.error == DosFileNotFound) r.error = MissingCode(name);
  return r;
}

DosResult DosClose(int handle) {
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  int fault = NoteIo(state->name, IoOp::Close, 0, 0);
  Unmap(*state);
  state->open = false;
  // The descriptor is gone after close even when close reports an error.
  int error = ::close(handle) != 0 && errno != EINTR ? errno : 0;
  if (fault != 0) error = fault;
  return error != 0 ? FromErrno(error) : DosResult{};
}

namespace {

// The closes DosCloseErased left running on threads. Never destroyed: a
// thread may finish after static objects are gone.
struct ErasedCloses {
  std::mutex lock;
  std::condition_variable finished;
  int running = 0;
};

ErasedCloses& Running() {
  static auto* closes = new ErasedCloses;
  return *closes;
}

}  // namespace

void DosCloseErased(int handle) {
  HandleState* state = Find(handle);
  if (!state) return;
  NoteIo(state->name, IoOp::Close, 0, 0);
  Unmap(*state);
  state->open = false;
  CloseErasedDescriptor(handle);
}

void CloseErasedDescriptor(int handle) {
  // Below this size the teardown costs less than starting a thread.
  constexpr off_t CloseAtOnceBelow = off_t{8} << 20;
  struct stat st;
  if (::fstat(handle, &st) != 0 || st.st_size < CloseAtOnceBelow) {
    ::close(handle);
    return;
  }
  ErasedCloses& closes = Running();
  {
    std::lock_guard<std::mutex> hold(closes.lock);
    ++closes.running;
  }
  try {
    std::thread([handle, &closes, device = st.st_dev, inode = st.st_ino] {
      ::close(handle);
      // A hold on the file would keep it, and make its release free it.
      EmptyHoldsOn(device, inode);
      std::lock_guard<std::mutex> hold(closes.lock);
      if (--closes.running == 0) closes.finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    ::close(handle);  // no thread to be had: the caller waits after all
    std::lock_guard<std::mutex> hold(closes.lock);
    --closes.running;
  }
}

void DosAwaitErasedCloses() {
  ErasedCloses& closes = Running();
  std::unique_lock<std::mutex> hold(closes.lock);
  closes.finished.wait(hold, [&] { return closes.running == 0; });
}

DosResult DosRead(int handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  if (int e = NoteIo(state->name, IoOp::Read, state->position, count)) {
    return FromErrno(e);
  }
  return ReadAt(*state, handle, static_cast<uint8_t*>(buffer), count, done);
}

DosResult DosWrite(int handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  DieInWriteIfDue(*state, handle, buffer, count);
  if (int e = NoteIo(state->name, IoOp::Write, state->position, count)) {
    return IsDiskFull(e) ? DosResult{} : FromErrno(e);
  }
  if (int e = DiskRefusesWrite(*state, handle, count)) {
    if (!IsDiskFull(e)) return FromErrno(e);
    if (const uint32_t room = count == 0 ? 0 : TakeDiskRoom(count); room > 0) {
      return WriteAt(*state, handle, static_cast<const uint8_t*>(buffer), room, done);
    }
    return {};
  }
  if (count == 0) return CutAt(*state, handle);
  return WriteAt(*state, handle, static_cast<const uint8_t*>(buffer), count, done);
}

DosResult DosSeek(int handle, int64_t position) {
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  if (int e = NoteIo(state->name, IoOp::Seek, position, 0)) {
    return FromErrno(e);
  }
  state->position = position;
  return {};
}

DosResult DosSeekEnd(int handle, int64_t& position) {
  position = 0;
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  if (int e = NoteIo(state->name, IoOp::Seek, -1, 0)) return FromErrno(e);
  struct stat st {};
  if (::fstat(handle, &st) != 0) return FromErrno(errno);
  state->position = position = st.st_size;
  return {};
}

DosResult DosErase(const char* name) {
  DieIfDue(IoOp::Erase, name);
  if (int e = NoteIo(name, IoOp::Erase, 0, 0)) {
    return NameFailure(e, MissingCode(name));
  }
  if (int e = DiskRefusesName(name, false)) return NameFailure(e, MissingCode(name));
  const std::string path = ExistingDosName(name);
  for (HandleState& state : Handles()) {
    if (state.open && state.name == path) UnmapForReading(state);
  }
  if (::unlink(path.c_str()) != 0) return NameFailure(errno, MissingCode(name));
  return {};
}

DosResult DosEraseSame(const char* name, int handle) {
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  struct stat open_file {
  }, named{};
  const std::string path = ExistingDosName(name);
  if (::fstat(handle, &open_file) != 0 || ::stat(path.c_str(), &named) != 0 || open_file.st_dev != named.st_dev ||
      open_file.st_ino != named.st_ino) {
    return {};
  }
  return DosErase(name);
}

namespace {

// Rename that refuses an existing target. Where the file system cannot
// rename that way, a hard link (which refuses it too) and an unlink.
int RenameNoReplace(const char* name, const char* new_name) {
  if (::renameat2(AT_FDCWD, name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(name, new_name) != 0) return errno;
  if (::unlink(name) != 0) {
    int error = errno;
    ::unlink(new_name);
    return error;
  }
  return 0;
}

uint16_t MissingOfRename(const char* name, const char* new_name) {
  return DirectoryOfExists(name) && DirectoryOfExists(new_name) ? DosFileNotFound : DosPathNotFound;
}

}  // namespace

DosResult DosRename(const char* name, const char* new_name) {
  DieIfDue(IoOp::Rename, name);
  if (int e = NoteIo(name, IoOp::Rename, 0, 0)) {
    return NameFailure(e, MissingOfRename(name, new_name));
  }
  if (int e = DiskRefusesName(name, false)) return NameFailure(e, MissingOfRename(name, new_name));
  // The new name is taken when a file of it exists in any case.
  const std::string target = CreatedDosName(new_name);
  if (const RenameWatch watch = CurrentRenameWatch(); watch != nullptr && !watch(ExistingDosName(name), target)) {
    return DosResult{DosSharingViolation, false};
  }
  if (int e = RenameNoReplace(ExistingDosName(name).c_str(), target.c_str())) {
    return NameFailure(e, MissingOfRename(name, new_name));
  }
  return {};
}

DosResult DosFlush(int handle) {
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  if (int e = NoteIo(state->name, IoOp::Flush, 0, 0)) return FromErrno(e);
  if (::fsync(handle) != 0) return FromErrno(errno);
  return {};
}

DosResult DosAllocate(int handle, int64_t length, bool& allocated) {
  allocated = false;
  HandleState* state = Find(handle);
  if (!state) return DosResult{DosInvalidHandle, false};
  if (int e = NoteIo(state->name, IoOp::Allocate, 0, static_cast<uint32_t>(length))) {
    return IsDiskFull(e) ? DosResult{} : FromErrno(e);
  }
  if (DiskFaultArmed()) {
    int64_t size = 0;
    FileSize(handle, size);
    if (int e = NoteDiskUse({true, length > size})) {
      return IsDiskFull(e) ? DosResult{} : FromErrno(e);
    }
  }
  // glibc writes zeros where the file system cannot allocate by itself.
  int error;
  do {
    error = ::posix_fallocate(handle, 0, length);
  } while (error == EINTR);
  if (error == 0) allocated = true;
  if (error == 0 || IsDiskFull(error)) return {};
  return FromErrno(error);
}

bool DosMap(int handle, uint32_t length) {
  HandleState* state = Find(handle);
  if (!state || state->view != nullptr || length == 0) return false;
  struct stat st {};
  if (::fstat(handle, &st) != 0 || st.st_size < static_cast<off_t>(length)) {
    return false;
  }
  void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
  if (view == MAP_FAILED) return false;
  state->view = static_cast<uint8_t*>(view);
  state->view_length = length;
  return true;
}

void DosReadThroughMap(int handle) {
  HandleState* state = Find(handle);
  if (!state || !CatchBusErrors()) return;
  state->read_mapped = true;
  state->known_size = SizeOf(handle);
}

void DosStartFlush(int handle) {
  if (Find(handle) == nullptr) return;
  ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool CopyOutOfMapping(void* to, const void* from, std::size_t count) {
  if (!CatchBusErrors()) {
    std::memcpy(to, from, count);
    return true;
  }
  return GuardedCopy(static_cast<uint8_t*>(to), static_cast<const uint8_t*>(from), static_cast<uint32_t>(count));
}

DosResult DosGetAttributes(const char* name) {
  if (int e = NoteIo(name, IoOp::Attributes, 0, 0)) {
    return NameFailure(e, MissingCode(name));
  }
  struct stat st;
  if (::stat(ExistingDosName(name).c_str(), &st) != 0) return NameFailure(errno, MissingCode(name));
  return {};
}

}  // namespace platform
