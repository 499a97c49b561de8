// The file layer: each operation is one DOS service of platform/dosfile,
// whose failure is reported through the engine's DOS-error mapping. Every
// step reports its own success, so a transfer never depends on the status
// it was entered with.
#include "isam/file_layer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "isam/errors.h"
#include "isam/isam.h"
#include "isam/status.h"
#include "platform/dosfile.h"
#include "platform/memory.h"

namespace isam {
namespace {

// Transfers are cut into pieces that fit a 16-bit count and advance the
// buffer by whole 16-byte paragraphs.
constexpr int64_t kBlockPiece = 65520;
// Zeros go out in transfers as large as a block's: an index record (three
// tape indexes, 11922 bytes) is one call, not twelve.
constexpr uint32_t kExtendPiece = kBlockPiece;
constexpr uint32_t kCopyBufferMax = 63488;
constexpr uint32_t kCopyBufferUnit = 2048;
// No memory for the copy buffer: the engine's text for a missing work
// buffer fits the case.

// True when the call succeeded; otherwise its failure is in IsamStatus.
bool Done(platform::DosResult r, DosFunction function) {
  if (r.drive_not_ready) DriveNotReady = true;
  if (CheckCriticalError()) return false;
  if (r.error == 0) return true;
  ReportDosError(function, r.error);
  return false;
}

std::string CutName(std::string_view name) {
  return std::string(name.substr(0, std::min(name.size(), MaxFileNameLen)));
}

bool Created(IsamFile& f) {
  int handle = -1;
  if (!Done(platform::DosCreate(f.Name, handle), DosFunction::Create)) {
    return false;
  }
  f.Handle = handle;
  return true;
}

bool Opened(IsamFile& f, bool shared) {
  int handle = -1;
  uint8_t access = shared ? platform::DosReadWriteDenyNone : platform::DosReadWrite;
  if (!Done(platform::DosOpen(f.Name, access, handle), DosFunction::Open)) {
    return false;
  }
  f.Handle = handle;
  return true;
}

// The descriptor is released whether or not the close reports an error, so
// the handle is never used again.
bool Closed(IsamFile& f) {
  platform::DosResult r = platform::DosClose(f.Handle);
  f.Handle = -1;
  return Done(r, DosFunction::Close);
}

bool Seek(IsamFile& f, int64_t position) { return Done(platform::DosSeek(f.Handle, position), DosFunction::Seek); }

bool Read(IsamFile& f, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  return Done(platform::DosRead(f.Handle, buffer, count, done), DosFunction::Read);
}

bool ReadExact(IsamFile& f, void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!Read(f, buffer, count, done)) return false;
  if (done == count) return true;
  Fail(kFileReadError);
  return false;
}

bool Write(IsamFile& f, const void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!Done(platform::DosWrite(f.Handle, buffer, count, done), DosFunction::Write)) {
    return false;
  }
  if (done == count) return true;
  Fail(kFileWriteError);
  return false;
}

}  // namespace

void AssignIsamFile(IsamFile& f, std::string_view name) {
  size_t n = std::min(name.size(), MaxFileNameLen);
  std::memcpy(f.Name, name.data(), n);
  f.Name[n] = '\0';
  f.Handle = -1;
}

// A missing file is an answer, not a failure: only a drive that is not
// ready is reported (10110).
bool IsamFileExists(std::string_view name) {
  platform::DosResult r = platform::DosGetAttributes(CutName(name).c_str());
  if (r.drive_not_ready) DriveNotReady = true;
  if (CheckCriticalError()) return false;
  return r.error == 0;
}

void CreateIsamFile(IsamFile& f) { Created(f); }

void OpenIsamFile(IsamFile& f, bool shared) { Opened(f, shared); }

void CloseIsamFile(IsamFile& f) { Closed(f); }

void EraseIsamFile(IsamFile& f) { Done(platform::DosErase(f.Name), DosFunction::Erase); }

void EraseOpenIsamFile(IsamFile& f) {
  EraseIsamFile(f);
  if (!IsamStatus.Ok) {
    const IsamStatusRecord failure = IsamStatus;
    CloseIsamFile(f);
    IsamStatus = failure;
    return;
  }
  platform::DosCloseErased(f.Handle);
  f.Handle = -1;
}

void EraseOwnIsamFile(IsamFile& f) {
  Done(platform::DosEraseSame(f.Name, f.Handle), DosFunction::Erase);
  const IsamStatusRecord outcome = IsamStatus;
  CloseIsamFile(f);
  if (!outcome.Ok) IsamStatus = outcome;
}

void RenameIsamFile(IsamFile& f, std::string_view new_name) {
  Done(platform::DosRename(f.Name, CutName(new_name).c_str()), DosFunction::Rename);
}

void SeekIsamFile(IsamFile& f, int64_t position) { Seek(f, position); }

int64_t SeekIsamFileEnd(IsamFile& f) {
  int64_t end = 0;
  Done(platform::DosSeekEnd(f.Handle, end), DosFunction::Seek);
  return end;
}

uint32_t ReadIsamFile(IsamFile& f, void* buffer, uint32_t count) {
  uint32_t done = 0;
  Read(f, buffer, count, done);
  return done;
}

void ReadIsamFileExact(IsamFile& f, void* buffer, uint32_t count) { ReadExact(f, buffer, count); }

void WriteIsamFile(IsamFile& f, const void* buffer, uint32_t count) { Write(f, buffer, count); }

void ReadIsamBlock(IsamFile& f, int64_t position, int64_t length, void* buffer) {
  if (!Seek(f, position)) return;
  auto* p = static_cast<uint8_t*>(buffer);
  for (; length > kBlockPiece; length -= kBlockPiece, p += kBlockPiece) {
    if (!ReadExact(f, p, kBlockPiece)) return;
  }
  ReadExact(f, p, static_cast<uint32_t>(length));
}

void WriteIsamBlock(IsamFile& f, int64_t position, int64_t length, const void* buffer) {
  if (!Seek(f, position)) return;
  auto* p = static_cast<const uint8_t*>(buffer);
  for (; length > kBlockPiece; length -= kBlockPiece, p += kBlockPiece) {
    if (!Write(f, p, kBlockPiece)) return;
  }
  Write(f, p, static_cast<uint32_t>(length));
}

void ExtendIsamFile(IsamFile& f, int64_t position, int64_t length) {
  static constexpr uint8_t kZeros[kExtendPiece] = {};
  if (!Seek(f, position)) return;
  for (; length > kExtendPiece; length -= kExtendPiece) {
    if (!Write(f, kZeros, kExtendPiece)) return;
  }
  Write(f, kZeros, static_cast<uint32_t>(length));
}

void AllocateIsamFile(IsamFile& f, int64_t length) {
  bool allocated = false;
  if (!Done(platform::DosAllocate(f.Handle, length, allocated), DosFunction::Write)) return;
  if (!allocated) Fail(kFileWriteError);
}

// fsync stands in for DOS's handle duplication: the data and the size are
// on the disk when it returns.
void FlushIsamFile(IsamFile& f, bool /*shared*/) { Done(platform::DosFlush(f.Handle), DosFunction::Flush); }

void StartFlushingIsamFile(IsamFile& f) { platform::DosStartFlush(f.Handle); }

bool MapIsamFile(IsamFile& f, int64_t length) {
  return length > 0 && length <= UINT32_MAX && platform::DosMap(f.Handle, static_cast<uint32_t>(length));
}

void ReadIsamFileThroughMap(IsamFile& f) { platform::DosReadThroughMap(f.Handle); }

namespace {

// Closes a file on a failure path without hiding the failure already in
// IsamStatus.
void CloseKeepingError(IsamFile& f) {
  IsamStatusRecord failure = IsamStatus;
  if (f.IsOpen()) Closed(f);
  IsamStatus = failure;
}

void CloseBothKeepingError(IsamFile& from, IsamFile& to) {
  CloseKeepingError(from);
  CloseKeepingError(to);
}

uint32_t CopyBufferSize() {
  uint64_t largest = platform::LargestFreeBlock();
  if (largest >= kCopyBufferMax) return kCopyBufferMax;
  return static_cast<uint32_t>(largest / kCopyBufferUnit * kCopyBufferUnit);
}

// Copies the source to its end, a buffer's worth at a time.
bool CopyContents(IsamFile& from, IsamFile& to, uint8_t* buffer, uint32_t size) {
  for (;;) {
    uint32_t got = 0;
    if (!Read(from, buffer, size, got)) return false;
    if (got == 0) return true;
    if (!Write(to, buffer, got)) return false;
  }
}

bool CopyWithBuffer(IsamFile& from, IsamFile& to) {
  uint32_t size = CopyBufferSize();
  if (size == 0 || !platform::TakeMemory(size)) {
    Fail(kNoWorkBuffers);
    return false;
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  bool copied = CopyContents(from, to, buffer.get(), size);
  buffer.reset();
  platform::GiveMemory(size);
  return copied;
}

}  // namespace

void CopyIsamFile(std::string_view source, std::string_view destination, bool erase_source) {
  IsamFile from, to;
  AssignIsamFile(from, source);
  if (!Opened(from, false)) return;
  AssignIsamFile(to, destination);
  if (!Created(to)) return CloseKeepingError(from);
  if (!CopyWithBuffer(from, to)) return CloseBothKeepingError(from, to);
  if (!Closed(from)) return CloseKeepingError(to);
  if (!Closed(to)) return;
  if (erase_source) EraseIsamFile(from);
}

}  // namespace isam
