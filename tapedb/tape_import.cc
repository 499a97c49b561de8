// Imports whole or not at all, through the engine's import mark: the tape
// layer marks the import before its first add and commits it after its
// last, and its open takes out the tapes of one that was cut short.
#include <algorithm>
#include <limits>
#include <string>

#include "tapedb/reporter.h"
#include "tapedb/tape_messages.h"
#include "tapedb/tapedb.h"

namespace tapedb {

bool BeginTapeImport(std::size_t count) {
  const auto most = static_cast<int32_t>(std::min<std::size_t>(count, std::numeric_limits<int32_t>::max()));
  isam::BeginImport(TapeFileblock, most);
  return isam::IsamStatus.Ok;
}

bool CommitTapeImport() {
  isam::CommitImport(TapeFileblock);
  return isam::IsamStatus.Ok;
}

void AbandonTapeImport() { isam::MarkFileblockForRebuild(TapeFileblock); }

bool CanBulkImportTapes() { return isam::CanBulkLoad(TapeFileblock); }

bool BulkTapeImport::Add(const TapeRecord& tape, int32_t& rec_num) {
  const std::string keys[TapeKeyCount] = {TapeKey(tape, ArtistKey), TapeKey(tape, SideATitleKey),
                                          TapeKey(tape, SideBTitleKey)};
  const std::string_view views[TapeKeyCount] = {keys[0], keys[1], keys[2]};
  load_.Append(&tape, views, rec_num);
  return isam::IsamStatus.Ok;
}

bool BulkTapeImport::Finish() {
  load_.Finish();
  return isam::IsamStatus.Ok;
}

bool BulkTapeImport::Cancel() {
  load_.Cancel();
  return isam::IsamStatus.Ok;
}

bool UndoCutShortTapeImport(std::string_view name) {
  int32_t taken_out = 0;
  if (isam::UndoCutShortImport(name.substr(0, MaxBaseNameLen), taken_out)) {
    WriteLine("An import into the database was cut short: the " + std::to_string(taken_out) +
              (taken_out == 1 ? " tape it had added was" : " tapes it had added were") + " taken out again.");
    return true;
  }
  if (isam::IsamStatus.Ok) return true;
  WriteEngineError(isam::IsamStatus.Error);
  return false;
}

}  // namespace tapedb
