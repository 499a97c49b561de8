// The one open tape database: reserving the page cache, opening, creating,
// closing and rebuilding the tape files. A database left in a state that
// the open refuses (a rebuild cut short, or a run that ended without
// closing) is brought back by finishing or running the rebuild.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "isam/errors.h"
#include "platform/dosname.h"
#include "platform/memory.h"
#include "platform/pause.h"
#include "tapedb/reporter.h"
#include "tapedb/tape_hold.h"
#include "tapedb/tape_messages.h"

namespace tapedb {

isam::Fileblock TapeFileblock = nullptr;

namespace {

constexpr uint32_t RebuildFailurePause = 100'000;

std::string_view BaseName(std::string_view name) { return name.substr(0, MaxBaseNameLen); }

// Keys are made of fields before the tracks: the tracks, most of the
// record, are not copied (and not read).
std::string KeyOfStoredTape(const void* rec, int k) {
  TapeRecord tape;
  std::memcpy(&tape, rec, offsetof(TapeRecord, SideATracks));
  return TapeKey(tape, k);
}

constexpr uint32_t NoticePause = platform::PauseStepsPerSecond;  // a second, as the screens' notices

// A notice at the open stands a moment before the screen that follows
// clears it.
void StandForAMoment() {
  CurrentReporter().ShowLines();
  platform::Pause(NoticePause);
}

std::string FileOf(std::string_view name, std::string_view extension) {
  return isam::ForceExtension(isam::SplitFileblockName(BaseName(name)).data, extension);
}

// A file as the folder names it, whatever the case the database name was
// typed in.
std::string OnDisk(const std::string& file) { return platform::ExistingDosName(file.c_str()); }

bool Exists(const std::string& file) {
  std::error_code error;
  return std::filesystem::exists(platform::ExistingDosName(file.c_str()), error);
}

// A save file that no rebuild of this database left is not old data: the
// user is told, and nothing is done to it or beside it.
void TellOfForeignSaveFile(std::string_view name) {
  for (const std::string& line : ForeignSaveFileLines(name)) WriteLine(line);
  StandForAMoment();
}

// The old index file is set aside while a start-up repair runs and erased
// once the new one is whole; a repair that fails leaves it for the user.
// One already set aside by a repair that failed is the older and stays.
void SetIndexAside(std::string_view name) {
  const std::string index = FileOf(name, "IX");
  const std::string aside = FileOf(name, "OIX");
  if (Exists(index) && !Exists(aside)) {
    std::error_code error;
    std::filesystem::rename(platform::ExistingDosName(index.c_str()), platform::CreatedDosName(aside.c_str()), error);
  }
}

// Once the database opens, its index file is whole again: an old one set
// aside by a repair (that a kill may have kept from erasing it) is no
// longer needed. True, for the open's answer.
bool ForgetIndexSetAside(std::string_view name) {
  std::error_code error;
  std::filesystem::remove(platform::ExistingDosName(FileOf(name, "OIX").c_str()), error);
  return true;
}

void RepairTapeDatabase(std::string_view name) {
  SetIndexAside(name);
  RebuildTapeDatabase(name);
}

// A damaged index, or one of another layout beside tape records, is made
// again from the records; other refusals are not the index's fault.
bool IndexNeedsRebuild(std::string_view name, int16_t error) {
  if (IsDamage(error)) return true;
  return error == isam::kIncompatibleFileblock && isam::DataFileIsSound(BaseName(name), TapeRecLen);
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
// An open also writes (the journal's room, a dialog file's changes): a
// write the disk had no room for says what to do.
bool FailWithOpenMessage(int16_t error) {
  if (TapeMessage(TapeMessageColumn::Open, error).empty()) {
    WriteEngineError(error);
  } else {
    WriteTapeMessage(TapeMessageColumn::Open, error);
  }
  if (error == isam::kFileWriteError) WriteDiskFullLine();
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
  const uint64_t free_bytes = std::min<uint64_t>(platform::FreeMemory(), std::numeric_limits<uint32_t>::max());
  InitTapeCache(static_cast<uint32_t>(free_bytes / 2));
}

std::vector<std::string> ForeignSaveFileLines(std::string_view name) {
  const std::string save = OnDisk(FileOf(name, "SAV"));
  return {save + " was found beside the database, but no rebuild of it was under way.",
          "It was left as it is: move it away before rebuilding the database."};
}

// The hold taken here stays after a failure: the repair and the reopen
// that follow keep everyone else out between them.
bool OpenTapeFiles(std::string_view name) {
  if (!HoldTapeFiles(name)) return false;
  isam::OpenFileblock(TapeFileblock, BaseName(name));
  if (!isam::IsamStatus.Ok) return false;
  // Records of another length would overrun every tape buffer they are
  // read into: such files are not a tape database.
  if (isam::RecordLength(TapeFileblock) == TapeRecLen) return true;
  isam::CloseFileblock(TapeFileblock);
  isam::IsamStatus.Ok = false;
  isam::IsamStatus.Error = isam::kIncompatibleFileblock;
  return false;
}

bool CreateTapeFiles(std::string_view name) {
  // Held before anything is made: of two programs making the database at
  // once, one makes it and the other finds it in use.
  if (!HoldTapeFiles(name)) return false;
  isam::MakeFileblock(TapeFileblock, BaseName(name), TapeRecLen, TapeKeyCount, TapeKeys);
  if (isam::IsamStatus.Ok && HoldTapeFiles(name)) return true;
  if (isam::IsamStatus.Ok) {
    const isam::IsamStatusRecord in_use = isam::IsamStatus;
    isam::CloseFileblock(TapeFileblock);
    isam::IsamStatus = in_use;
  }
  return false;
}

void OpenTapeDatabase(std::string_view name) {
  if (!TryOpenTapeDatabase(name)) EndWithNormalCursor();
}

namespace {

bool OpenHeldTapeDatabase(std::string_view name) {
  if (!HoldTapeFiles(name)) return FailWithOpenMessage(isam::IsamStatus.Error);
  // Before anything reads the records: a cut-short import's are not the
  // database's.
  if (!UndoCutShortTapeImport(name)) return false;
  const isam::SaveFile save = isam::FindSaveFile(BaseName(name), TapeRecLen);
  // The save file of a rebuild under way holds the only whole copy of the
  // old data; the data file beside it is half built.
  if (save == isam::SaveFile::UnfinishedRebuild) RebuildTapeDatabase(name);
  if (save == isam::SaveFile::Foreign) TellOfForeignSaveFile(name);
  if (OpenTapeFiles(name)) return ForgetIndexSetAside(name);
  const int16_t error = isam::IsamStatus.Error;
  if (error == isam::kFileNotFound) return CreateMissingFiles(name);
  if (!IndexNeedsRebuild(name, error)) return FailWithOpenMessage(error);
  // The indexes cannot be trusted, but the records can: the rebuild makes
  // the database again from them alone. (10010 is also how the engine
  // reports a database that was not closed properly.)
  if (error == isam::kDamagedIndex) {
    WriteTapeMessage(TapeMessageColumn::Open, error);
  } else {
    WriteEngineError(error);
  }
  if (save == isam::SaveFile::Foreign) {
    WriteLine("The database cannot be repaired while " + OnDisk(FileOf(name, "SAV")) + " is beside it.");
    return false;
  }
  RepairTapeDatabase(name);
  if (!OpenTapeFiles(name)) return FailWithOpenMessage(isam::IsamStatus.Error);
  WriteLine("The database was made again from its data file.");
  StandForAMoment();
  return ForgetIndexSetAside(name);
}

}  // namespace

// Once the database is open, the holds of any other are let go (the one
// the database name screen left); a database that did not open is let go
// unless it was held before.
bool TryOpenTapeDatabase(std::string_view name) {
  const bool held_before = HoldsTapeFiles(name);
  if (OpenHeldTapeDatabase(name)) {
    ReleaseTapeFilesOtherThan(name);
    return true;
  }
  if (!held_before) ReleaseTapeFilesOf(name);
  return false;
}

bool CloseTapeDatabase(AfterClose after) {
  isam::CloseFileblock(TapeFileblock);
  // A Fileblock that stays open (its drive not ready) stays held.
  if (after == AfterClose::LetGo && TapeFileblock == nullptr) ReleaseTapeFiles();
  if (isam::IsamStatus.Ok) return true;
  WriteTapeMessage(TapeMessageColumn::Close, isam::IsamStatus.Error);
  return false;
}

// A rebuild renames and replaces the database's files by name: a symbolic
// link would be replaced by a file of its own while the file it points to
// stayed set aside and marked. Such a database is not rebuilt.
namespace {

bool RefuseLinkedFiles(std::string_view name) {
  for (const char* extension : {"DAT", "IX", "SAV"}) {
    const std::string file = FileOf(name, extension);
    std::error_code error;
    if (!std::filesystem::is_symlink(platform::ExistingDosName(file.c_str()), error)) continue;
    WriteLine(OnDisk(file) + " is a symbolic link: the files of a database must not be symbolic links.");
    return true;
  }
  return false;
}

}  // namespace

// A database held before (by the close or the open around the rebuild)
// stays held; one the rebuild alone held is let go when it is done.
void RebuildTapeDatabase(std::string_view name) {
  const bool held_before = HoldsTapeFiles(name);
  const bool held = HoldTapeFiles(name);
  if (held && (isam::FindSaveFile(BaseName(name), TapeRecLen) == isam::SaveFile::Foreign || RefuseLinkedFiles(name))) {
    // Not a failure of the rebuild: there is nothing it may take or
    // replace. The open that follows it says why.
    WriteLine("The database was not rebuilt.");
    if (!held_before) ReleaseTapeFilesOf(name);
    return;
  }
  if (isam::IsamStatus.Ok) {
    isam::RebuildFileblock(BaseName(name), TapeRecLen, TapeKeyCount, TapeKeys, KeyOfStoredTape);
  }
  if (!held_before) ReleaseTapeFilesOf(name);
  if (isam::IsamStatus.Ok) return;
  const int16_t error = isam::IsamStatus.Error;
  CurrentReporter().ClearWindow();
  WriteEngineError(error);
  platform::Pause(RebuildFailurePause);
  EndProgram(0);
}

}  // namespace tapedb
