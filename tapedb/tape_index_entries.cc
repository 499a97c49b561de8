#include "tapedb/tape_index_entries.h"

#include "isam/errors.h"
#include "tapedb/reporter.h"
#include "tapedb/tape_messages.h"

namespace tapedb {

namespace {

// True when the last key call succeeded, or refused with `refusal` because
// the entry was already as wanted (then the status is cleared).
bool DoneOrAlreadySo(int16_t refusal) {
  if (isam::IsamStatus.Ok) return true;
  if (isam::IsamStatus.Error != refusal) return false;
  isam::ClearIsamStatus();
  return true;
}

// An undo step that cannot be made ends the program, unless the engine
// refused it for damage: it has then marked the database, and the rebuild
// at the next start makes every index again from the records alone.
void UndoStepFailed() {
  if (!IsDamage(isam::IsamStatus.Error)) UndoFailed();
  isam::ClearIsamStatus();
}

}  // namespace

TapeKeySet FirstTapeKeys(int n) {
  TapeKeySet keys;
  for (int k = 1; k <= n && k <= TapeKeyCount; ++k) keys.set(k);
  return keys;
}

size_t TapeEntriesOf(const TapeKeyTexts& keys, int32_t rec_num, TapeKeySet which,
                     std::span<isam::KeyToPrefetch> entries) {
  size_t n = 0;
  for (int k = 1; k <= TapeKeyCount && n < entries.size(); ++k) {
    if (which.test(k)) entries[n++] = isam::KeyToPrefetch{k, rec_num, keys[k]};
  }
  return n;
}

KeyRemoval RemoveTapeKey(std::string_view key, int32_t rec_num, int k) {
  isam::DeleteKey(TapeFileblock, k, rec_num, key);
  if (isam::IsamStatus.Ok) return KeyRemoval::Removed;
  if (key.empty() && DoneOrAlreadySo(isam::kKeyNotFound)) return KeyRemoval::Absent;
  return KeyRemoval::Failed;
}

bool KeyChangeMayHaveHappened() {
  const int16_t error = isam::IsamStatus.Error;
  return error != isam::kKeyNotFound && error != isam::kDuplicateKey;
}

void AddTapeKeys(const TapeRecord& tape, int32_t rec_num, TapeKeySet keys) {
  for (int k = 1; k <= TapeKeyCount; ++k) {
    if (!keys.test(k)) continue;
    isam::AddKey(TapeFileblock, k, rec_num, TapeKey(tape, k));
    if (!DoneOrAlreadySo(isam::kDuplicateKey)) UndoStepFailed();
  }
}

void DeleteTapeKeys(const TapeRecord& tape, int32_t rec_num, TapeKeySet keys) {
  for (int k = 1; k <= TapeKeyCount; ++k) {
    if (!keys.test(k)) continue;
    isam::DeleteKey(TapeFileblock, k, rec_num, TapeKey(tape, k));
    if (!DoneOrAlreadySo(isam::kKeyNotFound)) UndoStepFailed();
  }
}

void UndoFailed() {
  const int16_t error = isam::IsamStatus.Error;
  isam::MarkFileblockForRebuild(TapeFileblock);
  WriteEngineError(error);
  WriteLine("Unable to undo the change: the next start rebuilds the database.");
  EndProgram(0);
}

}  // namespace tapedb
