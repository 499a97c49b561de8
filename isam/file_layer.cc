// The file layer: each operation is one DOS service of platform/dosfile,
// whose failure is reported through the engine's DOS-error mapping.
#include "isam/file_layer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "isam/isam.h"
#include "isam/status.h"
#include "platform/dosfile.h"
#include "platform/memory.h"

namespace isam {
namespace {

// Transfers are cut into pieces that fit a 16-bit count and advance the
// buffer by whole 16-byte paragraphs.
constexpr int64_t kBlockPiece = 65520;
constexpr uint32_t kExtendPiece = 1024;
constexpr uint32_t kCopyBufferMax = 63488;
constexpr uint32_t kCopyBufferUnit = 2048;
constexpr int16_t kFileReadError = 10070;
constexpr int16_t kFileWriteError = 10075;
// No memory for the copy buffer: the engine's text for a missing work
// buffer fits the case.
constexpr int16_t kNoCopyBuffer = 10411;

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

void CreateIsamFile(IsamFile& f) {
  int handle = -1;
  if (Done(platform::DosCreate(f.Name, handle), DosFunction::Create)) {
    f.Handle = handle;
  }
}

void OpenIsamFile(IsamFile& f, bool shared) {
  int handle = -1;
  uint8_t access =
      shared ? platform::DosReadWriteDenyNone : platform::DosReadWrite;
  if (Done(platform::DosOpen(f.Name, access, handle), DosFunction::Open)) {
    f.Handle = handle;
  }
}

void CloseIsamFile(IsamFile& f) {
  // The descriptor is released whether or not the close reports an error,
  // so the handle must never be used again.
  platform::DosResult r = platform::DosClose(f.Handle);
  f.Handle = -1;
  Done(r, DosFunction::Close);
}

void EraseIsamFile(IsamFile& f) {
  Done(platform::DosErase(f.Name), DosFunction::Erase);
}

void RenameIsamFile(IsamFile& f, std::string_view new_name) {
  Done(platform::DosRename(f.Name, CutName(new_name).c_str()),
       DosFunction::Rename);
}

void SeekIsamFile(IsamFile& f, int64_t position) {
  Done(platform::DosSeek(f.Handle, position), DosFunction::Seek);
}

uint32_t ReadIsamFile(IsamFile& f, void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!Done(platform::DosRead(f.Handle, buffer, count, done),
            DosFunction::Read)) {
    return 0;
  }
  return done;
}

void ReadIsamFileExact(IsamFile& f, void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!Done(platform::DosRead(f.Handle, buffer, count, done),
            DosFunction::Read)) {
    return;
  }
  if (done < count) Fail(kFileReadError);
}

void WriteIsamFile(IsamFile& f, const void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!Done(platform::DosWrite(f.Handle, buffer, count, done),
            DosFunction::Write)) {
    return;
  }
  if (done < count) Fail(kFileWriteError);
}

void ReadIsamBlock(IsamFile& f, int64_t position, int64_t length,
                   void* buffer) {
  SeekIsamFile(f, position);
  auto* p = static_cast<uint8_t*>(buffer);
  for (; IsamStatus.Ok && length > kBlockPiece; length -= kBlockPiece) {
    ReadIsamFileExact(f, p, kBlockPiece);
    p += kBlockPiece;
  }
  if (IsamStatus.Ok) ReadIsamFileExact(f, p, static_cast<uint32_t>(length));
}

void WriteIsamBlock(IsamFile& f, int64_t position, int64_t length,
                    const void* buffer) {
  SeekIsamFile(f, position);
  auto* p = static_cast<const uint8_t*>(buffer);
  for (; IsamStatus.Ok && length > kBlockPiece; length -= kBlockPiece) {
    WriteIsamFile(f, p, kBlockPiece);
    p += kBlockPiece;
  }
  if (IsamStatus.Ok) WriteIsamFile(f, p, static_cast<uint32_t>(length));
}

void ExtendIsamFile(IsamFile& f, int64_t position, int64_t length) {
  static constexpr uint8_t kZeros[kExtendPiece] = {};
  SeekIsamFile(f, position);
  for (; IsamStatus.Ok && length > kExtendPiece; length -= kExtendPiece) {
    WriteIsamFile(f, kZeros, kExtendPiece);
  }
  if (IsamStatus.Ok) WriteIsamFile(f, kZeros, static_cast<uint32_t>(length));
}

void FlushIsamFile(IsamFile& f, bool /*shared*/) {
  Done(platform::DosFlush(f.Handle), DosFunction::Flush);
}

namespace {

// Closes a file on a failure path without hiding the failure already in
// IsamStatus.
void CloseKeepingError(IsamFile& f) {
  IsamStatusRecord failure = IsamStatus;
  if (f.IsOpen()) CloseIsamFile(f);
  IsamStatus = failure;
}

uint32_t CopyBufferSize() {
  uint64_t largest = platform::LargestFreeBlock();
  if (largest >= kCopyBufferMax) return kCopyBufferMax;
  return static_cast<uint32_t>(largest / kCopyBufferUnit * kCopyBufferUnit);
}

// Copies the source to its end, a buffer's worth at a time.
void CopyContents(IsamFile& from, IsamFile& to, uint8_t* buffer,
                  uint32_t size) {
  for (;;) {
    uint32_t got = ReadIsamFile(from, buffer, size);
    if (!IsamStatus.Ok || got == 0) return;
    WriteIsamFile(to, buffer, got);
    if (!IsamStatus.Ok) return;
  }
}

// Closes the source, then the destination; a failure of one still closes
// the other, and the first failure is reported.
void CloseBoth(IsamFile& from, IsamFile& to) {
  CloseIsamFile(from);
  if (!IsamStatus.Ok) {
    CloseKeepingError(to);
    return;
  }
  CloseIsamFile(to);
}

}  // namespace

void CopyIsamFile(std::string_view source, std::string_view destination,
                  bool erase_source) {
  IsamFile from, to;
  AssignIsamFile(from, source);
  OpenIsamFile(from, false);
  if (!IsamStatus.Ok) return;
  AssignIsamFile(to, destination);
  CreateIsamFile(to);
  if (!IsamStatus.Ok) return CloseKeepingError(from);
  uint32_t size = CopyBufferSize();
  if (size == 0 || !platform::TakeMemory(size)) {
    Fail(kNoCopyBuffer);
    CloseKeepingError(from);
    return CloseKeepingError(to);
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  CopyContents(from, to, buffer.get(), size);
  buffer.reset();
  platform::GiveMemory(size);
  if (!IsamStatus.Ok) {
    CloseKeepingError(from);
    return CloseKeepingError(to);
  }
  CloseBoth(from, to);
  if (IsamStatus.Ok && erase_source) EraseIsamFile(from);
}

}  // namespace isam
