// The one open tape database: reserving the page cache, opening, creating,
// closing and rebuilding the tape files. A database left in a state that
// the open refuses (a rebuild cut short, or a run that ended without
// closing) is brought back by finishing or running the rebuild.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/dosname.h"
#include "platform/memory.h"
#include "platform/pause.h"
#include "tapedb/reporter.h"
#include "tapedb/tape_hold.h"
#include "tapedb/tape_messages.h"

namespace tapedb {

isam::Fileblock TapeFileblock = nullptr;

namespace {

constexpr int16_t FileNotFound = 9903;
constexpr int16_t NotClosedProperly = 10010;
constexpr int16_t IncompatibleFileblock = 10120;
constexpr uint32_t RebuildFailurePause = 100'000;

std::string_view BaseName(std::string_view name) { return name.substr(0, MaxBaseNameLen); }

std::string KeyOfStoredTape(const void* rec, int k) {
  TapeRecord tape;
  std::memcpy(&tape, rec, sizeof tape);
  return TapeKey(tape, k);
}

// The save file a rebuild of `name` sets the old data aside in: the data
// name with the extension SAV.
bool RebuildWasCutShort(std::string_view name) {
  const std::string save = isam::ForceExtension(isam::SplitFileblockName(name).data, "SAV");
  std::error_code error;
  return std::filesystem::exists(platform::ExistingDosName(save.c_str()), error);
}

[[noreturn]] void EndWithNormalCursor() {
  CurrentReporter().NormalCursor();
  EndProgram(0);
}

bool CreateMissingFiles(std::string_view name) {
  WriteLine("Unable to find files");
  WriteLine("Creating new data and index files");
  if (CreateTapeFiles(name)) return true;
  const int16_t error = isam::IsamStatus.Error;
  WriteLine("Unable to create file");
  WriteTapeMessage(TapeMessageColumn::Create, error);
  return false;
}

// An error the table has no text for is not passed over in silence: the
// program would end, or the database name screen go back, without a word.
bool FailWithOpenMessage(int16_t error) {
  if (TapeMessage(TapeMessageColumn::Open, error).empty()) {
    WriteEngineError(error);
  } else {
    WriteTapeMessage(TapeMessageColumn::Open, error);
  }
  return false;
}

}  // namespace

void InitTapeCache(uint32_t bytes_to_keep_free) {
  isam::InitPageStack(bytes_to_keep_free);
  if (isam::IsamStatus.Ok) return;
  CurrentReporter().ClearWindow();
  WriteLine("Insufficient memory to run Sondrix. Requires at least 256K.");
  EndProgram(0);
}

void InitTapeCache() {
  const uint64_t free_bytes =
      std::min<uint64_t>(platform::FreeMemory(), std::numeric_limits<uint32_t>::max());
  InitTapeCache(static_cast<uint32_t>(free_bytes / 2));
}

bool OpenTapeFiles(std::string_view name) {
  if (!HoldTapeFiles(name)) return false;
  isam::OpenFileblock(TapeFileblock, BaseName(name));
  if (!isam::IsamStatus.Ok) {
    ReleaseTapeFiles();
    return false;
  }
  // Records of another length would overrun every tape buffer they are
  // read into: such files are not a tape database.
  if (isam::RecordLength(TapeFileblock) == TapeRecLen) return true;
  isam::CloseFileblock(TapeFileblock);
  ReleaseTapeFiles();
  isam::IsamStatus.Ok = false;
  isam::IsamStatus.Error = IncompatibleFileblock;
  return false;
}

bool CreateTapeFiles(std::string_view name) {
  // Held before the make too: it would replace another program's files.
  if (!HoldTapeFiles(name)) return false;
  isam::MakeFileblock(TapeFileblock, BaseName(name), TapeRecLen, TapeKeyCount, TapeKeys);
  if (isam::IsamStatus.Ok && HoldTapeFiles(name)) return true;
  if (isam::IsamStatus.Ok) {
    const isam::IsamStatusRecord in_use = isam::IsamStatus;
    isam::CloseFileblock(TapeFileblock);
    isam::IsamStatus = in_use;
  }
  ReleaseTapeFiles();
  return false;
}

void OpenTapeDatabase(std::string_view name) {
  if (!TryOpenTapeDatabase(name)) EndWithNormalCursor();
}

bool TryOpenTapeDatabase(std::string_view name) {
  if (!HoldTapeFiles(name)) return FailWithOpenMessage(isam::IsamStatus.Error);
  // The save file holds the only whole copy of the old data; the data file
  // beside it is half built.
  if (RebuildWasCutShort(BaseName(name))) RebuildTapeDatabase(name);
  if (OpenTapeFiles(name)) return true;
  const int16_t error = isam::IsamStatus.Error;
  if (error == FileNotFound) return CreateMissingFiles(name);
  if (!IsDamage(error)) return FailWithOpenMessage(error);
  // The indexes cannot be trusted, but the records can: the rebuild makes
  // the database again from them alone. (10010 is also how the engine
  // reports a database that was not closed properly.)
  if (error == NotClosedProperly) {
    WriteTapeMessage(TapeMessageColumn::Open, error);
  } else {
    WriteEngineError(error);
  }
  RebuildTapeDatabase(name);
  return OpenTapeFiles(name) || FailWithOpenMessage(isam::IsamStatus.Error);
}

bool CloseTapeDatabase() {
  isam::CloseFileblock(TapeFileblock);
  ReleaseTapeFiles();
  if (isam::IsamStatus.Ok) return true;
  WriteTapeMessage(TapeMessageColumn::Close, isam::IsamStatus.Error);
  return false;
}

void RebuildTapeDatabase(std::string_view name) {
  if (HoldTapeFiles(name)) {
    isam::RebuildFileblock(BaseName(name), TapeRecLen, TapeKeyCount, TapeKeys, KeyOfStoredTape);
  }
  if (isam::IsamStatus.Ok) return;
  const int16_t error = isam::IsamStatus.Error;
  CurrentReporter().ClearWindow();
  WriteEngineError(error);
  platform::Pause(RebuildFailurePause);
  EndProgram(0);
}

}  // namespace tapedb
