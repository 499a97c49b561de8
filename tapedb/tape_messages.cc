// The program's own short messages for engine errors, by the operation that
// met them. They differ in wording from the engine's texts and are used
// only by this layer and the database name screen.
#include "tapedb/tape_messages.h"

#include <array>
#include <cerrno>
#include <string>

#include "isam/errors.h"
#include "platform/dosfile.h"
#include "platform/file_hold.h"
#include "tapedb/reporter.h"

namespace tapedb {
namespace {

// One engine error with its text for each operation. An empty text means that operation has no
// wording of its own for the error, which FailWithOpenMessage takes as the cue to write the
// engine's line instead.
struct MessageRow {
  int16_t error;
  std::string_view open;
  std::string_view create;
  std::string_view close;
  std::string_view add;
};

// Wordings that several cells of the table share. They view string literals, so a view handed out
// by TapeMessage stays valid for the whole run.
constexpr std::string_view InvalidPath = "Invalid path specified";
constexpr std::string_view TooManyFiles = "Too many open files";
constexpr std::string_view DirectoryFull = "The current directory is full";
constexpr std::string_view NotFound = "File not found";
constexpr std::string_view BadDescriptor = "Invalid file descriptor";
constexpr std::string_view ReadTooLong = "Read request exceeded 655535 bytes";
constexpr std::string_view WriteTooLong = "Write request exceeded 65535 bytes";
constexpr std::string_view NoDescriptorMemory = "Not enough memory for Fileblock descriptor";
constexpr std::string_view NoFileblockMemory = "Not enough memory to allocate Fileblock";

// A file not found at open is not reported: the database is created instead.
constexpr std::array<MessageRow, 17> MessageTable = {{
    {isam::kInvalidPath, InvalidPath, InvalidPath, InvalidPath, InvalidPath},
    {isam::kTooManyFiles, TooManyFiles, TooManyFiles, TooManyFiles, TooManyFiles},
    {isam::kDirectoryFull, DirectoryFull, DirectoryFull, DirectoryFull, DirectoryFull},
    {isam::kFileNotFound, "", NotFound, NotFound, NotFound},
    {isam::kBadDescriptor, BadDescriptor, BadDescriptor, BadDescriptor, BadDescriptor},
    {isam::kReadTooLong, ReadTooLong, ReadTooLong, ReadTooLong, ReadTooLong},
    {isam::kWriteTooLong, WriteTooLong, WriteTooLong, WriteTooLong, WriteTooLong},
    {isam::kDamagedIndex, "Index file not properly closed last session", "", "", ""},
    {isam::kBadRecLen, "", "Size of PageStack is less than 8", "", ""},
    {isam::kOpenNoDescriptorMemory, NoDescriptorMemory, "", "", ""},
    {isam::kMakeNoDescriptorMemory, "", NoDescriptorMemory, "", ""},
    {isam::kMakeKeyTooLong, "", "Key length larger than 55", "", ""},
    {isam::kTooManyKeysOrReadError, "Number of keys exceeds 30 or unrecognized READ error", "", "", ""},
    {isam::kNotOpen, "", "", "Fileblock not open", ""},
    {isam::kOpenNoFileblockMemory, NoFileblockMemory, NoFileblockMemory, "", ""},
    {isam::kCloseFailed, "", "", "Unable to close fileblock", ""},
    {isam::kRepairFailed, "Repair attempt of fileblock failed. Manual recovery required.", "", "", ""},
}};

constexpr std::string_view AccessDenied = "Access denied: this user may not change the database files or their folder.";

constexpr std::string_view InUse = "The database is in use by another copy of Sondrix.";
constexpr std::string_view DiskFull = "The disk is full: free some space on it, then try again.";

// A file the system could not make for want of room (it has no DOS code).
bool IsDiskFull(uint16_t dos_error) {
  return dos_error == platform::DosUnmappedErrnoBase + ENOSPC || dos_error == platform::DosUnmappedErrnoBase + EDQUOT;
}

// The system refused the files (read-only, not the user's, a read-only
// disk), or another program holds them: DOS's access denied or sharing
// violation behind 10140, whose engine text would send the user the wrong
// way or leave them guessing. Writes the line that says which.
bool WroteRefusal(int16_t error) {
  if (error != isam::kUnexpectedDosError) return false;
  if (isam::IsamStatus.DosError == platform::DosAccessDenied) {
    WriteLine(AccessDenied);
  } else if (isam::IsamStatus.DosError == platform::DosSharingViolation) {
    WriteLine(InUse);
  } else if (IsDiskFull(isam::IsamStatus.DosError)) {
    WriteLine(DiskFull);
  } else {
    return false;
  }
  return true;
}

std::string_view InColumn(const MessageRow& row, TapeMessageColumn column) {
  switch (column) {
    case TapeMessageColumn::Open: return row.open;
    case TapeMessageColumn::Create: return row.create;
    case TapeMessageColumn::Close: return row.close;
    case TapeMessageColumn::Add: return row.add;
  }
  return {};
}

}  // namespace

// An error without a row and a row with an empty cell give the same result: 10430 matches no row,
// 10080 under Open matches one, and both return "".
std::string_view TapeMessage(TapeMessageColumn column, int16_t error) {
  for (const MessageRow& row : MessageTable)
    if (row.error == error) return InColumn(row, column);
  return {};
}

void WriteTapeMessage(TapeMessageColumn column, int16_t error) {
  if (WroteRefusal(error)) return;
  const std::string_view text = TapeMessage(column, error);
  if (!text.empty()) WriteLine(text);
}

void WriteEngineError(int16_t error) {
  if (WroteRefusal(error)) return;
  WriteLine(std::to_string(error) + " : " + std::string(isam::IsamErrorMessage(error)));
}

bool IsDamage(int16_t error) { return error == isam::kDamagedIndex || error == isam::kDamagedData; }

void WriteDiskFullLine() { WriteLine(DiskFull); }

// Reads the shared status, so it must run before the next engine call replaces it; the record
// operations call it ahead of their undo.
void ReportDamage() {
  if (!isam::IsamStatus.Ok && IsDamage(isam::IsamStatus.Error)) {
    WriteEngineError(isam::IsamStatus.Error);
  }
}

}  // namespace tapedb
