// Fuzz target: RebuildFileblock of F from a damaged data file or save file.
//
//   byte 0  bit 0: index 1 refuses duplicates (else it takes them, as
//           index 2 always does); bits 1-2: where the old data lies
//           (Placement); bits 3-4: how much of the notional heap is free
//           (kHeaps); bit 5: a save file carries the mark of a rebuild
//           that set it aside (InUse 2) and a header of the record length
//   byte 1  the length of a record journal beside the data file (0: none)
//   then    the journal, F.JNL
//   rest    the old data: any bytes, read as records of 24
//
// A save file that the engine does not take for the old data of a rebuild
// that stopped (FindSaveFile) must be refused with 10410, and it and the
// data file left as they were. Otherwise the rebuild must always leave a
// sound F: whatever the bytes, it succeeds
// (unless there is not even a header slot, 10070, or the heap is too small
// for the record buffers, 10411), and then F holds exactly the live records
// of the old data in their order, less those refused as duplicates, and
// every index exactly their non-empty keys. Anything else is a finding.
// The old data is the data file as the journal's write leaves it, when the
// journal has one to complete (the engine's own journal code says so, on a
// copy made beforehand).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "isam/errors.h"
#include "isam/fuzz/fuzz_support.h"
#include "isam/isam.h"
#include "isam/journal.h"
#include "isam/little_endian.h"

namespace isam::fuzz {
namespace {

enum class Placement : uint8_t {
  DataFile,          // F.DAT
  SaveFile,          // F.SAV, left by a rebuild that stopped
  SaveAndNewerData,  // F.SAV, and a newer F.DAT that is to be replaced
  DataAndOldIndex,   // F.DAT, and an F.IX of the same bytes
};
// Room for the record runs; only for the two record buffers; not even for
// those; and room to hold every key while the records are copied.
constexpr uint64_t kHeaps[] = {1 << 20, 2 * kRecLen, kRecLen + kRecLen / 2, 8 << 20};

using Entry = std::pair<std::string, int32_t>;

// What the rebuild must make of the old data.
struct Expected {
  std::vector<std::string> records;  // by new number − 1
  std::vector<bool> refused;         // refused as a duplicate
  std::set<Entry> entries[kKeyCount + 1];
  bool report = false;  // an F.MSG was written
};

Expected Model(const std::string& old, bool unique1) {
  Expected e;
  for (size_t at = kRecLen; at + kRecLen <= old.size(); at += kRecLen) {
    const std::string rec = old.substr(at, kRecLen);
    if (GetInt32(reinterpret_cast<const uint8_t*>(rec.data())) == 0) {
      e.records.push_back(rec);
    }
  }
  e.refused.assign(e.records.size(), false);
  for (int k = 1; k <= kKeyCount; ++k) {
    std::set<std::string> seen;
    for (size_t i = 0; i < e.records.size(); ++i) {
      if (e.refused[i]) continue;
      const std::string key = BuildKey(e.records[i].data(), k);
      const auto r = static_cast<int32_t>(i + 1);
      if (key.empty()) continue;
      if (k == 1 && unique1 && !seen.insert(key).second) {
        e.refused[i] = e.report = true;
        continue;
      }
      e.entries[k].insert({key, r});
    }
  }
  return e;
}

void ExpectRebuilt(const Expected& e) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, kBase);
  Expect(IsamStatus.Ok, "the rebuilt F does not open: " + std::to_string(IsamStatus.Error));
  size_t live = 0;
  std::string rec(kRecLen, '\0');
  for (size_t i = 0; i < e.records.size(); ++i) {
    GetRec(fb, static_cast<int32_t>(i + 1), rec.data());
    Expect(IsamStatus.Ok, "record " + std::to_string(i + 1) + " cannot be read");
    const bool refused = GetInt32(reinterpret_cast<const uint8_t*>(rec.data())) != 0;
    Expect(refused == e.refused[i], "record " + std::to_string(i + 1) + " refused wrongly");
    if (!refused) Expect(rec == e.records[i], "record " + std::to_string(i + 1) + " changed");
    live += refused ? 0 : 1;
  }
  Expect(UsedRecCount(fb) == static_cast<int32_t>(live), "UsedRecCount after the rebuild");
  for (int k = 1; k <= kKeyCount; ++k) {
    std::vector<Entry> walked;
    ClearKey(fb, k);
    for (;;) {
      Entry entry;
      NextKey(fb, k, entry.second, entry.first);
      if (!IsamStatus.Ok) break;
      walked.push_back(entry);
    }
    Expect(IsamStatus.Error == isam::kNoLargerKey, "walking index " + std::to_string(k));
    Expect(walked == std::vector<Entry>(e.entries[k].begin(), e.entries[k].end()),
           "index " + std::to_string(k) + " after the rebuild");
  }
  CloseFileblock(fb);
  Expect(IsamStatus.Ok, "closing the rebuilt F");
  Expect(FileExists(kReportFile) == e.report, "the duplicate report");
  Expect(!FileExists(kSaveFile), "the save file is left");
}

// The old data as the rebuild takes it: a data file of F is first
// completed from the journal beside it.
std::string AsJournalLeavesIt(Placement placement, const std::string& old, const std::string* journal) {
  if (journal == nullptr || (placement != Placement::DataFile && placement != Placement::DataAndOldIndex)) {
    return old;
  }
  WriteFile("G.DAT", old);
  WriteFile("G.JNL", *journal);
  Expect(CompleteJournaledWrite("G.DAT", "G.JNL"), "completing a journaled write");
  std::string completed = ReadFile("G.DAT");
  std::remove("G.DAT");
  std::remove("G.JNL");
  return completed;
}

bool InSaveFile(Placement placement) {
  return placement == Placement::SaveFile || placement == Placement::SaveAndNewerData;
}

// The old data as a rebuild sets it aside: its header slot marked.
std::string SetAside(std::string old) {
  constexpr size_t kRecLenAt = 12;
  constexpr size_t kInUseAt = 20;
  if (old.size() > kInUseAt) {
    for (size_t i = 0; i < 4; ++i) old[kRecLenAt + i] = static_cast<char>(kRecLen >> (8 * i) & 0xFF);
    old[kInUseAt] = 2;
  }
  return old;
}

void Place(Placement placement, const std::string& old) {
  switch (placement) {
    case Placement::DataFile: return WriteFile(kDataFile, old);
    case Placement::SaveFile: return WriteFile(kSaveFile, old);
    case Placement::SaveAndNewerData: {
      WriteFile(kSaveFile, old);
      std::string newer = SoundFiles(Shape::OneLeaf).data;
      newer[20] = 1;  // the data file a rebuild was filling
      return WriteFile(kDataFile, newer);
    }
    case Placement::DataAndOldIndex: WriteFile(kDataFile, old); return WriteFile(kIndexFile, old);
  }
}

}  // namespace
}  // namespace isam::fuzz

using namespace isam::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t flags = in.Byte();
  const bool unique1 = (flags & 1) != 0;
  const uint64_t heap = kHeaps[(flags >> 3) % 4];
  const auto placement = static_cast<Placement>((flags >> 1) % 4);
  const uint8_t journal_len = in.Byte();
  const std::string journal = in.Bytes(journal_len);
  std::string data_bytes = in.Rest();
  if ((flags & 0x20) != 0 && InSaveFile(placement)) data_bytes = SetAside(data_bytes);
  const Run run(BuffersFor(3), heap);
  const std::string old = AsJournalLeavesIt(placement, data_bytes, journal_len != 0 ? &journal : nullptr);
  Place(placement, data_bytes);
  if (journal_len != 0) WriteFile(kJournalFile, journal);
  const bool foreign = isam::FindSaveFile(kBase, kRecLen) == isam::SaveFile::Foreign;
  const std::string data_before = ReadFile(kDataFile);
  isam::RebuildFileblock(kBase, kRecLen, kKeyCount, FileblockKeys(!unique1), BuildKey);
  if (foreign) {
    Expect(isam::IsamStatus.Error == isam::kDataFileNotFound, "a save file no rebuild left was taken");
    Expect(ReadFile(kSaveFile) == data_bytes, "a save file no rebuild left was changed");
    Expect(ReadFile(kDataFile) == data_before, "the data file beside a foreign save file changed");
  } else if (heap < 2 * kRecLen) {
    Expect(isam::IsamStatus.Error == isam::kNoWorkBuffers, "a rebuild without work buffers");
  } else if (old.size() < kRecLen) {
    Expect(isam::IsamStatus.Error == isam::kFileReadError, "a rebuild without a header slot");
  } else {
    Expect(isam::IsamStatus.Ok, "the rebuild failed: " + std::to_string(isam::IsamStatus.Error));
    ExpectRebuilt(Model(old, unique1));
  }
  return 0;
}
