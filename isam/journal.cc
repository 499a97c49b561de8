// The record journal, <data name>.JNL: the one write into a record slot
// that is under way. A write that SIGKILL cuts at a page boundary would
// otherwise leave a slot half old and half new, which the rebuild would
// take for a live record.
//
// Every PutRec and DeleteRec, and every AddRec into a deleted record's
// slot, writes the entry over the start of the journal, then the same
// bytes into the data file (an AddRec past the last record needs none,
// see AddRec); no fsync (a killed process leaves the kernel's page cache
// to the files). The journal is made at the make or open of its
// Fileblock, as long as its longest entry with its blocks allocated, and
// kept beside the data file from then on: an entry never needs new space
// on the disk, so a full disk cannot stop a delete or the undo of a change
// that met it. It is mapped into memory where it can be, so that an entry
// costs a copy rather than a system call. The entry:
//
//   offset  width  field
//      0      4    Tag         "JNL1"; 0 when the journal holds no entry
//      4      4    RecLen      record length of the data file
//      8      4    Slot        record number written (1 and up)
//     12      4    Length n    bytes written from the slot's first byte,
//                              1 … RecLen
//     16      n    Bytes       what the slot's first n bytes become
//   16 + n    4    Check       CRC-32C of bytes 0 … 15 + n (checksum.h)
//
// All integers little-endian. Bytes after the entry are zeros or left from
// longer entries and mean nothing.
//
// The next open completes the entry's write when the data file is marked
// in use (InUse 1): done again, a write that had finished changes nothing,
// and one that was cut short is finished. An entry that does not check out
// (cut short itself, or damaged) is not applied: its write into the data
// file had not begun. Nor is any entry beside a properly closed data file,
// where every write had returned. The numbers of an entry are not trusted:
// it must fit the data file's record length, lie in one slot and begin
// inside the file, so it can never write outside a slot or make the file
// grow by more than one record. The close clears the entry's tag, an open
// succeeds only once an earlier session's is cleared, and MakeFileblock
// erases an old journal before it makes a data file, so an entry never
// outlives the session and the data file it was written for.
#include "isam/journal.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "isam/checksum.h"
#include "isam/data_file.h"
#include "isam/errors.h"
#include "isam/file_layer.h"
#include "isam/little_endian.h"
#include "isam/status.h"

namespace isam {
namespace {

constexpr uint32_t kTag = 0x314C4E4A;  // "JNL1"
constexpr int kHeadLen = 16;
constexpr int kCheckLen = 4;
// A data file whose header was never written (made, then the process
// died) gives no record length to check against: entries beyond what a
// rebuild can take are refused.
constexpr int32_t kMaxUncheckedRecLen = 65535;
constexpr int32_t kOneTransfer = 65520;  // the file layer's largest piece
// The longest journal that is mapped: a record of any length the rebuild
// takes, and more.
constexpr int64_t kMappedJournalMax = int64_t{1} << 20;

// One buffer for the entry of every write: the engine runs one call at a
// time.
std::vector<uint8_t>& EntryBuffer() {
  static auto* entry = new std::vector<uint8_t>;
  return *entry;
}

struct Head {
  int32_t rec_len;
  int32_t slot;
  int32_t length;
};

Head ReadHead(const uint8_t* p) { return {GetInt32(p + 4), GetInt32(p + 8), GetInt32(p + 12)}; }

// The entry must fit the data file: its record length when the header has
// one (it was closed properly at least once), else 0.
bool FitsDataFile(const Head& h, int32_t header_rec_len) {
  const bool rec_len_ok = header_rec_len != 0 ? h.rec_len == header_rec_len : h.rec_len <= kMaxUncheckedRecLen;
  return rec_len_ok && h.rec_len >= MinRecLen && h.slot >= 1 && h.length >= 1 && h.length <= h.rec_len;
}

// Exact reads; false when the file is too short (the status then clear)
// or cannot be read (the failure in IsamStatus).
bool ReadExactly(IsamFile& f, int64_t position, int64_t length, uint8_t* into) {
  if (Succeeds([&] { ReadIsamBlock(f, position, length, into); })) return true;
  if (IsamStatus.Error == kFileReadError) ClearIsamStatus();
  return false;
}

// True when the slot begins inside the data file or at its end: the byte
// before it is there.
bool SlotBeginsInFile(FileblockDescriptor& fb, const Head& h) {
  uint8_t byte = 0;
  return ReadExactly(fb.DataFile, static_cast<int64_t>(h.slot) * h.rec_len - 1, 1, &byte);
}

// Reads the entry into `entry`; false when there is none that checks out
// (a journal shorter than its entry was cut short while being written), or
// when the journal cannot be read (the failure then in IsamStatus).
bool ReadEntry(FileblockDescriptor& fb, std::vector<uint8_t>& entry, Head& h) {
  entry.resize(kHeadLen);
  if (!ReadExactly(fb.JournalFile, 0, kHeadLen, entry.data())) return false;
  if (GetUint32(entry.data()) != kTag) return false;
  h = ReadHead(entry.data());
  if (!FitsDataFile(h, fb.Key(0).RecLen)) return false;
  const size_t checked = static_cast<size_t>(kHeadLen + h.length);
  entry.resize(checked + kCheckLen);
  if (!ReadExactly(fb.JournalFile, kHeadLen, h.length + kCheckLen, entry.data() + kHeadLen)) {
    return false;
  }
  return GetUint32(entry.data() + checked) == Crc32c(entry.data(), checked) && SlotBeginsInFile(fb, h);
}

// Does the entry's write again; false with the failure in IsamStatus.
bool Redo(FileblockDescriptor& fb) {
  OpenIsamFile(fb.JournalFile, false);
  if (!IsamStatus.Ok) return false;
  std::vector<uint8_t>& entry = EntryBuffer();
  Head h{};
  const bool apply = ReadEntry(fb, entry, h);
  if (apply) {
    WriteIsamBlock(fb.DataFile, static_cast<int64_t>(h.slot) * h.rec_len, h.length, entry.data() + kHeadLen);
  }
  KeepingIsamStatus([&] { CloseIsamFile(fb.JournalFile); });
  return IsamStatus.Ok;
}

}  // namespace

bool StartJournal(FileblockDescriptor& fb) {
  IsamFile& journal = fb.JournalFile;
  const bool there = IsamFileExists(journal.Name);
  if (!IsamStatus.Ok) return false;
  if (there) {
    OpenIsamFile(journal, false);
  } else {
    CreateIsamFile(journal);
  }
  if (!IsamStatus.Ok) return false;
  const int64_t longest = int64_t{kHeadLen} + fb.Key(0).RecLen + kCheckLen;
  AllocateIsamFile(journal, longest);
  uint8_t tag[4] = {};
  if (IsamStatus.Ok) ReadIsamBlock(journal, 0, sizeof tag, tag);
  if (IsamStatus.Ok && GetUint32(tag) != 0) {
    // The entry of an earlier session: a kill before this session's first
    // entry must not find it beside a data file marked in use.
    const uint8_t none[4] = {};
    WriteIsamBlock(journal, 0, sizeof none, none);
  }
  if (!IsamStatus.Ok) {
    KeepingIsamStatus([&] { CloseIsamFile(journal); });
    return false;
  }
  if (longest <= kMappedJournalMax) MapIsamFile(journal, longest);
  return true;
}

void WriteRecordBytes(FileblockDescriptor& fb, int32_t slot, int32_t length, const void* bytes) {
  if (!fb.JournalFile.IsOpen() && !StartJournal(fb)) return;
  std::vector<uint8_t>& entry = EntryBuffer();
  const size_t checked = static_cast<size_t>(kHeadLen + length);
  entry.resize(checked + kCheckLen);
  PutUint32(entry.data(), kTag);
  PutInt32(entry.data() + 4, fb.Key(0).RecLen);
  PutInt32(entry.data() + 8, slot);
  PutInt32(entry.data() + 12, length);
  std::copy_n(static_cast<const uint8_t*>(bytes), length, entry.data() + kHeadLen);
  PutUint32(entry.data() + checked, Crc32c(entry.data(), checked));
  WriteIsamBlock(fb.JournalFile, 0, static_cast<int64_t>(entry.size()), entry.data());
  if (!IsamStatus.Ok) return;
  WriteIsamBlock(fb.DataFile, RecordPosition(fb, slot), length, bytes);
  // A write that failed, unlike one a kill cut short, must not be done by
  // the next open: the caller was told it did not happen. Only a write of
  // one transfer is known to have failed whole; a longer one may have torn
  // the slot, which the next open mends by completing it.
  if (IsamStatus.Ok || length > kOneTransfer) return;
  KeepingIsamStatus([&] {
    ClearIsamStatus();
    const uint8_t none[4] = {};
    WriteIsamBlock(fb.JournalFile, 0, sizeof none, none);
  });
}

bool CompleteJournaledWrite(FileblockDescriptor& fb, uint8_t in_use) {
  if (!IsamFileExists(fb.JournalFile.Name)) return IsamStatus.Ok;
  // Done again, the entry changes nothing, so it may stay until the open
  // that succeeds clears it (StartJournal).
  return in_use == 0 || Redo(fb);
}

bool CompleteJournaledWrite(std::string_view data_name, std::string_view journal_name) {
  if (!IsamFileExists(journal_name)) return IsamStatus.Ok;
  bool ok = true;
  FileblockDescriptor fb;
  fb.Keys.push_back(std::make_unique<KeyDescriptor>());
  AssignIsamFile(fb.DataFile, data_name);
  AssignIsamFile(fb.JournalFile, journal_name);
  OpenIsamFile(fb.DataFile, false);
  uint8_t in_use = 0;
  if (IsamStatus.Ok) ReadDataHeader(fb, in_use);
  if (IsamStatus.Ok) {
    ok = CompleteJournaledWrite(fb, in_use);
  } else {
    ClearIsamStatus();  // the caller meets the missing file or header itself
  }
  // ok is false exactly when IsamStatus holds the failure.
  KeepingFailure([&] {
    if (fb.DataFile.IsOpen()) CloseIsamFile(fb.DataFile);
  });
  if (!ok) return false;
  // The data file is about to be made anew, with a journal of its own; one
  // that cannot be erased is erased again by MakeFileblock.
  EraseIsamFile(fb.JournalFile);
  ClearIsamStatus();
  return true;
}

void EndJournal(FileblockDescriptor& fb) {
  // The journal only guards writes that have all returned by now: its
  // entry goes, so that it cannot outlive the data file it was written for
  // (one copied in its place), and nothing here can make the close fail.
  // The file stays, its blocks with it, for the next open.
  if (!fb.JournalFile.IsOpen()) return;
  KeepingIsamStatus([&] {
    ClearIsamStatus();
    const uint8_t none[4] = {};
    WriteIsamBlock(fb.JournalFile, 0, sizeof none, none);
    CloseIsamFile(fb.JournalFile);
  });
}

bool EraseJournal(IsamFile& journal) {
  if (!IsamFileExists(journal.Name)) return IsamStatus.Ok;
  EraseIsamFile(journal);
  return IsamStatus.Ok;
}

}  // namespace isam
