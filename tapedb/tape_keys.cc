#include "tapedb/tape_keys.h"

#include "tapedb/program_end.h"

namespace tapedb {

namespace {
constexpr int16_t KeyNotFound = 10220;
}  // namespace

TapeKeySet FirstTapeKeys(int n) {
  TapeKeySet keys;
  for (int k = 1; k <= n && k <= TapeKeyCount; ++k) keys.set(k);
  return keys;
}

KeyRemoval RemoveTapeKey(const records::TapeRecord& tape, int32_t rec_num, int k) {
  const std::string key = TapeKey(tape, k);
  isam::DeleteKey(TapeFileblock, k, rec_num, key);
  if (isam::IsamStatus.Ok) return KeyRemoval::Removed;
  if (key.empty() && isam::IsamStatus.Error == KeyNotFound) {
    isam::ClearIsamStatus();
    return KeyRemoval::Absent;
  }
  return KeyRemoval::Failed;
}

void AddTapeKeys(const records::TapeRecord& tape, int32_t rec_num, TapeKeySet keys) {
  for (int k = 1; k <= TapeKeyCount; ++k) {
    if (!keys.test(k)) continue;
    isam::AddKey(TapeFileblock, k, rec_num, TapeKey(tape, k));
    if (!isam::IsamStatus.Ok) EndProgram(0);
  }
}

void DeleteTapeKeys(const records::TapeRecord& tape, int32_t rec_num, TapeKeySet keys) {
  for (int k = 1; k <= TapeKeyCount; ++k)
    if (keys.test(k) && RemoveTapeKey(tape, rec_num, k) == KeyRemoval::Failed) EndProgram(0);
}

}  // namespace tapedb
