// Adding, updating and deleting tapes. Each keeps the data record and its
// three index entries in step; when the engine fails half way the operation
// puts back what it had changed and reports the failure that stopped it.
#include <cstdint>
#include <span>
#include <string_view>

#include "tapedb/reporter.h"
#include "tapedb/tape_index_entries.h"
#include "tapedb/tape_messages.h"

namespace tapedb {
namespace {

bool EngineOk() { return isam::IsamStatus.Ok; }

// Undo runs engine calls that succeed and would clear the status; the
// caller must still see the failure that made the operation give up.
class KeptFailure {
 public:
  KeptFailure() : failure_(isam::IsamStatus) {}
  ~KeptFailure() { isam::IsamStatus = failure_; }
  KeptFailure(const KeptFailure&) = delete;
  KeptFailure& operator=(const KeptFailure&) = delete;

 private:
  isam::IsamStatusRecord failure_;
};

void RewriteRecord(const TapeRecord& tape, int32_t rec_num) {
  isam::PutRec(TapeFileblock, rec_num, &tape);
  if (!EngineOk()) UndoFailed();
}

// What UpdateTape has done to the indexes so far.
struct KeyChanges {
  TapeKeySet old_removed;  // old entries taken out, or perhaps taken out
  TapeKeySet new_added;    // new entries put in, or perhaps put in
};

// Puts the old tape and its old entries back after UpdateTape failed.
// Removing and re-entering an unchanged key would change nothing, so only
// the keys it touched (or may have touched) are undone.
void RestoreTape(const TapeRecord& new_tape, const TapeRecord& old_tape, int32_t rec_num, const KeyChanges& done) {
  const KeptFailure failure;
  DeleteTapeKeys(new_tape, rec_num, done.new_added);
  AddTapeKeys(old_tape, rec_num, done.old_removed);
  RewriteRecord(old_tape, rec_num);
}

// Key k of the old tape replaced by key k of the new one; false when the
// engine failed (then `done` tells what may have changed).
bool ReplaceKey(std::string_view new_key, std::string_view old_key, int32_t rec_num, int k, KeyChanges& done) {
  switch (RemoveTapeKey(old_key, rec_num, k)) {
    case KeyRemoval::Failed:
      if (KeyChangeMayHaveHappened()) done.old_removed.set(k);
      return false;
    case KeyRemoval::Removed: done.old_removed.set(k); break;
    case KeyRemoval::Absent: break;
  }
  isam::AddKey(TapeFileblock, k, rec_num, new_key);
  if (EngineOk() || KeyChangeMayHaveHappened()) done.new_added.set(k);
  return EngineOk();
}

// Asks the caches for the index pages that changing the tape's entries
// will visit, all indexes at once (see isam::PrefetchKeys).
void PrefetchEntries(const TapeKeyTexts& keys, int32_t rec_num) {
  TapeEntries entries;
  const size_t n = TapeEntriesOf(keys, rec_num, FirstTapeKeys(TapeKeyCount), entries);
  isam::PrefetchKeys(TapeFileblock, std::span(entries).first(n));
}

}  // namespace

// The record number is not known before AddRec; the highest one puts the
// guess after every equal key, where an appended record's entry goes.
constexpr int32_t LikelyNewRecord = INT32_MAX;

bool AddTape(const TapeRecord& tape, int32_t* added_as) {
  const TapeKeyTexts keys(tape);
  PrefetchEntries(keys, LikelyNewRecord);
  int32_t rec_num = 0;
  isam::AddRec(TapeFileblock, rec_num, &tape);
  if (!EngineOk()) {
    WriteTapeMessage(TapeMessageColumn::Add, isam::IsamStatus.Error);
    ReportDamage();
    return false;
  }
  for (int k = 1; k <= TapeKeyCount; ++k) {
    isam::AddKey(TapeFileblock, k, rec_num, keys[k]);
    if (EngineOk()) continue;
    ReportDamage();
    TapeKeySet added = FirstTapeKeys(k - 1);
    if (KeyChangeMayHaveHappened()) added.set(k);
    const KeptFailure failure;
    DeleteTapeKeys(tape, rec_num, added);
    // Nothing refers to the record any more; left live, it would come back
    // with the next rebuild although the user was told it was not stored.
    isam::DeleteRec(TapeFileblock, rec_num);
    if (!EngineOk()) UndoFailed();
    return false;
  }
  if (added_as != nullptr) *added_as = rec_num;
  return true;
}

bool UpdateTape(const TapeRecord& new_tape, const TapeRecord& old_tape, int32_t rec_num) {
  if (!TapeChanged(new_tape, old_tape)) return false;
  const TapeKeyTexts new_keys(new_tape);
  const TapeKeyTexts old_keys(old_tape);
  TapeKeySet changed;
  for (int k = 1; k <= TapeKeyCount; ++k) changed.set(k, new_keys[k] != old_keys[k]);
  TapeEntries entries;
  size_t n = TapeEntriesOf(old_keys, rec_num, changed, entries);
  n += TapeEntriesOf(new_keys, rec_num, changed, std::span(entries).subspan(n));
  isam::PrefetchKeys(TapeFileblock, std::span(entries).first(n));
  isam::PutRec(TapeFileblock, rec_num, &new_tape);
  if (!EngineOk()) return false;
  KeyChanges done;
  for (int k = 1; k <= TapeKeyCount; ++k) {
    if (!changed.test(k)) continue;
    if (!ReplaceKey(new_keys[k], old_keys[k], rec_num, k, done)) {
      ReportDamage();
      RestoreTape(new_tape, old_tape, rec_num, done);
      return false;
    }
  }
  return true;
}

bool DeleteTape(const TapeRecord& tape, int32_t rec_num) {
  if (tape.DeletedLink.Get() != 0) return false;
  const TapeKeyTexts keys(tape);
  PrefetchEntries(keys, rec_num);
  TapeKeySet removed;
  for (int k = 1; k <= TapeKeyCount; ++k) {
    const KeyRemoval removal = RemoveTapeKey(keys[k], rec_num, k);
    if (removal == KeyRemoval::Removed) removed.set(k);
    if (removal != KeyRemoval::Failed) continue;
    ReportDamage();
    if (KeyChangeMayHaveHappened()) removed.set(k);
    const KeptFailure failure;
    AddTapeKeys(tape, rec_num, removed);
    return false;
  }
  isam::DeleteRec(TapeFileblock, rec_num);
  if (EngineOk()) return true;
  // The chain link may have reached the record's first bytes: write the
  // live record back so that neither it nor its keys are lost.
  const KeptFailure failure;
  AddTapeKeys(tape, rec_num, removed);
  RewriteRecord(tape, rec_num);
  return false;
}

}  // namespace tapedb
