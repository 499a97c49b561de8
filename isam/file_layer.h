// The engine's file layer: DOS-style file operations on an IsamFile. Every
// failure is reported in IsamStatus with the engine error that DOS's error
// code maps to. None of these operations clears the status first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace isam {

inline constexpr uint16_t NoHandle = 0xFFFF;
inline constexpr size_t MaxFileNameLen = 64;

struct IsamFile {
  int Handle = -1;                     // the operating system's descriptor; -1 when not open
  char Name[MaxFileNameLen + 1] = {};  // at most 64 characters, then a zero

  bool IsOpen() const { return Handle >= 0; }
};

void AssignIsamFile(IsamFile& f, std::string_view name);
bool IsamFileExists(std::string_view name);
void CreateIsamFile(IsamFile& f);
void OpenIsamFile(IsamFile& f, bool shared);
void CloseIsamFile(IsamFile& f);
void EraseIsamFile(IsamFile& f);
// Erases the open file f, then closes it without waiting for the system to
// free what the file held. When the erase fails, f is closed as by
// CloseIsamFile and the erase's failure stays in IsamStatus.
void EraseOpenIsamFile(IsamFile& f);
// Erases the open file f while its name still means it (a file another
// program put there stays), then closes it; failures stay in IsamStatus.
void EraseOwnIsamFile(IsamFile& f);
void RenameIsamFile(IsamFile& f, std::string_view new_name);
// Positions are 64-bit so that large files are never cut by overflow.
void SeekIsamFile(IsamFile& f, int64_t position);
// Moves to the end of the file and returns that position, its size (0 when
// the seek failed).
int64_t SeekIsamFileEnd(IsamFile& f);
uint32_t ReadIsamFile(IsamFile& f, void* buffer, uint32_t count);
void ReadIsamFileExact(IsamFile& f, void* buffer, uint32_t count);
// A count of 0 cuts the file at the current position.
void WriteIsamFile(IsamFile& f, const void* buffer, uint32_t count);
void ReadIsamBlock(IsamFile& f, int64_t position, int64_t length, void* buffer);
void WriteIsamBlock(IsamFile& f, int64_t position, int64_t length, const void* buffer);
void ExtendIsamFile(IsamFile& f, int64_t position, int64_t length);
// Gives the file's first `length` bytes blocks on the disk, growing it
// with zeros where it is shorter; a full disk fails as a short write does
// (10075).
void AllocateIsamFile(IsamFile& f, int64_t length);
void FlushIsamFile(IsamFile& f, bool shared);
// Sets the file's changed data on its way to the disk without waiting, so
// that a later FlushIsamFile waits less; changes no status.
void StartFlushingIsamFile(IsamFile& f);
// Maps the file's first `length` bytes (already written) into memory, so
// that writes within them are copies, not system calls. False when it
// cannot; writes then go on as before. Changes no status.
bool MapIsamFile(IsamFile& f, int64_t length);
// From now until the close, reads of f copy out of a read-only mapping of
// the file instead of a system call each, with the same results and
// failures. Changes no status.
void ReadIsamFileThroughMap(IsamFile& f);
void CopyIsamFile(std::string_view source, std::string_view destination, bool erase_source);

}  // namespace isam
