// DOS file services on POSIX. Each call is one POSIX operation whose failure
// is given back as the DOS error code DOS would have reported for the same
// operation, so that the engine's one mapping of DOS codes serves every call.
//
// Handles are the operating system's descriptors, but only handles that
// these calls opened are accepted: any other gives DOS error 6 without
// touching the descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// The DOS error codes the file services give.
inline constexpr uint16_t DosFileNotFound = 2;
inline constexpr uint16_t DosPathNotFound = 3;
inline constexpr uint16_t DosTooManyOpenFiles = 4;
inline constexpr uint16_t DosAccessDenied = 5;
inline constexpr uint16_t DosInvalidHandle = 6;
inline constexpr uint16_t DosNotEnoughMemory = 8;
inline constexpr uint16_t DosInvalidAccess = 12;
inline constexpr uint16_t DosNotSameDevice = 17;
// An errno with no DOS counterpart is reported as this base plus the errno,
// outside DOS's own codes, so that its cause can still be told.
inline constexpr uint16_t DosUnmappedErrnoBase = 1000;

// Outcome of a call: error 0 on success. A drive whose removable medium is
// absent reports drive_not_ready instead of a DOS code (DOS would have raised
// a critical error and failed the call).
struct DosResult {
  uint16_t error = 0;
  bool drive_not_ready = false;
  bool Ok() const { return error == 0 && !drive_not_ready; }
};

// DOS open access codes: read/write, and read/write with no sharing rule.
inline constexpr uint8_t DosReadWrite = 0x02;
inline constexpr uint8_t DosReadWriteDenyNone = 0x42;

// Create (3Ch): makes the file or truncates an existing one.
DosResult DosCreate(const char* name, int& handle);
// Open (3Dh) with a DOS access code; an access code DOS does not know gives 12.
DosResult DosOpen(const char* name, uint8_t access, int& handle);
// Close (3Eh).
DosResult DosClose(int handle);
// Close (3Eh) of a file whose name is already erased. The handle is given up
// at once; for a file of 8 MiB or more the descriptor's last close, in
// which the system frees the file's cached pages and its blocks, runs on a
// thread of its own, so that the caller does not wait for a big file's
// teardown. Reports nothing: the file is gone either way.
void DosCloseErased(int handle);
// The same close for a descriptor that is not a DOS handle (a hold on the
// file, say), whose file's name is erased.
void CloseErasedDescriptor(int descriptor);
// Waits until every close that DosCloseErased gave a thread has finished:
// for a measurement that must count the system's teardown too.
void DosAwaitErasedCloses();
// Read (3Fh) at the handle's position: done receives the bytes read, fewer
// than count only at the end of the file.
DosResult DosRead(int handle, void* buffer, uint32_t count, uint32_t& done);
// Write (40h) at the handle's position. Fewer bytes than asked (done <
// count) with no error when the disk is full. A count of 0 cuts or extends
// the file to the position.
DosResult DosWrite(int handle, const void* buffer, uint32_t count, uint32_t& done);
// Move the file pointer from the start (4200h); positions are 64-bit.
DosResult DosSeek(int handle, int64_t position);
// Move the file pointer to the end (4202h); position receives it, which is
// the file's size.
DosResult DosSeekEnd(int handle, int64_t& position);
// Delete (41h).
DosResult DosErase(const char* name);
// Delete (41h) of `name` only while it still names the file open on
// `handle`: a file that another program put in its place stays (and the
// call reports nothing).
DosResult DosEraseSame(const char* name, int handle);
// Rename (56h); never replaces an existing file of the new name (DOS 5).
// The rename watch (platform/file_hold.h) is asked first; when it refuses,
// the call fails with DOS's sharing violation.
DosResult DosRename(const char* name, const char* new_name);
// Makes the file's data and size durable (the handle duplication of DOS).
DosResult DosFlush(int handle);
// Starts writing the file's changed data to the disk and returns without
// waiting for it, so that a later DosFlush has less left to wait for. Only
// a hint: it guarantees nothing and reports nothing.
void DosStartFlush(int handle);
// Gives the file's first `length` bytes blocks of their own on the disk
// (growing the file with zeros where it is shorter), so that no later
// write within them can meet a full disk. On a full disk, as for a short
// write, no error but `allocated` false.
DosResult DosAllocate(int handle, int64_t length, bool& allocated);
// Maps the file's first `length` bytes into memory, shared with the file:
// from then until the close, a DosWrite that lies wholly within them is a
// copy into the file's cached pages instead of a system call, with the
// same effect on the file (and the same test seams). The file must already
// hold those bytes, written (not a hole), so that no copy can meet a full
// disk. False, with nothing changed, when they cannot be mapped; writes
// then go to the file as before.
bool DosMap(int handle, uint32_t length);
// From now until the close, reads of the handle copy out of a read-only
// shared mapping of the file instead of a system call each: the mapping
// grows as the file does and is given up before the file is cut, erased or
// closed. A read that meets the file's end, a file cut short by another
// program, or a mapping that cannot be had reads through the system as
// before; seams and error codes are the same either way.
void DosReadThroughMap(int handle);
// Copies `count` bytes (below 4 GiB) out of a shared read-only mapping of
// a file, as the reads through a mapping do: false, instead of the bus
// error that would end the process, when the file was cut short under the
// mapping by another program and the bytes are no longer there.
bool CopyOutOfMapping(void* to, const void* from, std::size_t count);
// Get attributes (4300h): succeeds when the file exists.
DosResult DosGetAttributes(const char* name);

}  // namespace platform
