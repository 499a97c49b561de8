// The import mark, <data name>.IMP: records added as one import reach the
// database together or not at all. BeginImport writes the mark before the
// first of them: the data file's counters as they were, and the deleted
// slots the additions may take (the head of the chain, last deleted first)
// with the link each held. CommitImport erases it once every record is
// written; the close after it is an ordinary one, since a kill there leaves
// whole records, which the rebuild the next open calls for keeps.
//
// A kill before the commit leaves the mark beside a data file marked in
// use. UndoCutShortImport, run on the closed Fileblock before its open,
// then completes the journal's write (it may be one of the import's own),
// gives each recorded slot its link back, cuts off the records appended
// after the old last one and puts the counters back: the data file holds
// exactly the records it held before, still marked in use, so that the
// open rebuilds the indexes from them. Every step can be done again, so a
// kill during the undo is mended by the next. A mark beside a data file
// that is not in use belongs to an import that changed nothing.
//
//   offset  width  field
//      0      4    Tag         "IMP1"
//      4      4    RecLen      record length of the data file
//      8      4    FirstFree   the data counters before the import
//     12      4    NumberFree
//     16      4    NumRec
//     20      4    Count n     deleted slots recorded
//     24     8n    Slot, Link  each slot and the link it held
//  24 + 8n    4    Check       CRC-32C of bytes 0 … 23 + 8n
//
// All integers little-endian. A mark that does not check out was cut short
// while it was written, before anything of its import was: it is erased.
// Appending records and building indexes in another way keeps to the same
// promise as long as nothing but appends and the recorded slots changes.
#include <vector>

#include "isam/checksum.h"
#include "isam/data_file.h"
#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/file_layer.h"
#include "isam/isam.h"
#include "isam/journal.h"
#include "isam/little_endian.h"
#include "isam/status.h"

namespace isam {
namespace {

constexpr uint32_t kTag = 0x31504D49;  // "IMP1"
constexpr int kHeadLen = 24;
constexpr int kPairLen = 8;
constexpr int kCheckLen = 4;

struct Mark {
  int32_t rec_len = 0;
  int32_t first_free = -1;
  int32_t number_free = 0;
  int32_t num_rec = 0;
  std::vector<std::pair<int32_t, int32_t>> slots;  // slot, its link
};

std::string MarkName(std::string_view data_name) { return ForceExtension(data_name, "IMP"); }

std::vector<uint8_t> Encode(const Mark& m) {
  std::vector<uint8_t> bytes(kHeadLen + kPairLen * m.slots.size() + kCheckLen);
  PutUint32(bytes.data(), kTag);
  PutInt32(bytes.data() + 4, m.rec_len);
  PutInt32(bytes.data() + 8, m.first_free);
  PutInt32(bytes.data() + 12, m.number_free);
  PutInt32(bytes.data() + 16, m.num_rec);
  PutInt32(bytes.data() + 20, static_cast<int32_t>(m.slots.size()));
  uint8_t* at = bytes.data() + kHeadLen;
  for (const auto& [slot, link] : m.slots) {
    PutInt32(at, slot);
    PutInt32(at + 4, link);
    at += kPairLen;
  }
  PutUint32(at, Crc32c(bytes.data(), bytes.size() - kCheckLen));
  return bytes;
}

// The mark in these bytes; false when they are not a whole one.
bool Decode(const std::vector<uint8_t>& bytes, Mark& m) {
  if (bytes.size() < kHeadLen + kCheckLen || GetUint32(bytes.data()) != kTag) return false;
  const int64_t count = GetInt32(bytes.data() + 20);
  if (count < 0 || static_cast<int64_t>(bytes.size()) != kHeadLen + kPairLen * count + kCheckLen) return false;
  if (GetUint32(bytes.data() + bytes.size() - kCheckLen) != Crc32c(bytes.data(), bytes.size() - kCheckLen)) {
    return false;
  }
  m.rec_len = GetInt32(bytes.data() + 4);
  m.first_free = GetInt32(bytes.data() + 8);
  m.number_free = GetInt32(bytes.data() + 12);
  m.num_rec = GetInt32(bytes.data() + 16);
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* at = bytes.data() + kHeadLen + kPairLen * i;
    m.slots.emplace_back(GetInt32(at), GetInt32(at + 4));
  }
  return m.rec_len >= MinRecLen && m.num_rec >= 0;
}

// Reads the whole mark file; false with the failure in IsamStatus.
bool ReadMarkFile(const std::string& name, std::vector<uint8_t>& bytes) {
  IsamFile f;
  AssignIsamFile(f, name);
  OpenIsamFile(f, false);
  if (!IsamStatus.Ok) return false;
  const int64_t size = SeekIsamFileEnd(f);
  // A mark longer than this cannot be one of ours; reading it whole would
  // only take memory.
  constexpr int64_t kLongest = int64_t{1} << 28;
  if (IsamStatus.Ok && size > 0 && size <= kLongest) {
    bytes.resize(static_cast<size_t>(size));
    ReadIsamBlock(f, 0, size, bytes.data());
  }
  KeepingIsamStatus([&] { CloseIsamFile(f); });
  return IsamStatus.Ok;
}

bool EraseMark(const std::string& name) {
  IsamFile f;
  AssignIsamFile(f, name);
  EraseIsamFile(f);
  return IsamStatus.Ok;
}

// Runs a step on an open file and closes it, keeping the step's failure.
template <class Step>
bool WithOpenFile(const std::string& name, Step step) {
  IsamFile f;
  AssignIsamFile(f, name);
  OpenIsamFile(f, false);
  if (!IsamStatus.Ok) return false;
  step(f);
  KeepingFailure([&] { CloseIsamFile(f); });
  return IsamStatus.Ok;
}

// Puts the data file back as the mark found it; `taken_out` the records of
// the import that were live.
void PutBack(IsamFile& data, const Mark& m, bool header_written, int32_t& taken_out) {
  const int64_t size = SeekIsamFileEnd(data);
  if (!IsamStatus.Ok) return;
  const auto position = [&](int64_t slot) { return slot * m.rec_len; };
  const auto live = [&](int64_t slot) {
    uint8_t link[kLinkLen];
    if (position(slot) + kLinkLen > size) return false;
    ReadIsamBlock(data, position(slot), kLinkLen, link);
    return IsamStatus.Ok && GetInt32(link) == 0;
  };
  taken_out = 0;
  for (const auto& entry : m.slots) taken_out += live(entry.first) ? 1 : 0;
  for (int64_t slot = int64_t{m.num_rec} + 1; IsamStatus.Ok && position(slot + 1) <= size; ++slot) {
    taken_out += live(slot) ? 1 : 0;
  }
  for (const auto& [slot, link] : m.slots) {
    if (!IsamStatus.Ok || slot < 1 || position(slot) + kLinkLen > size) continue;
    uint8_t bytes[kLinkLen];
    PutInt32(bytes, link);
    WriteIsamBlock(data, position(slot), kLinkLen, bytes);
  }
  // A header never written (a data file made and not yet closed) had no
  // counters to put back.
  if (IsamStatus.Ok && header_written) {
    uint8_t counters[12];
    PutInt32(counters + kFirstFreeAt, m.first_free);
    PutInt32(counters + kNumberFreeAt, m.number_free);
    PutInt32(counters + kNumRecAt, m.num_rec);
    WriteIsamBlock(data, 0, sizeof counters, counters);
  }
  // Past the last record handed out before the import lie only its own
  // appends (and any tail a kill left): no record of the database.
  if (IsamStatus.Ok && size > position(int64_t{m.num_rec} + 1)) {
    SeekIsamFile(data, position(int64_t{m.num_rec} + 1));
    if (IsamStatus.Ok) WriteIsamFile(data, nullptr, 0);
  }
}

}  // namespace

void BeginImport(Fileblock fb, int32_t most_added) {
  ClearIsamStatus();
  if (!IsOpenFileblock(fb)) return Fail(kNotOpen);
  const KeyDescriptor& d = fb->Key(0);
  Mark m{d.RecLen, d.FirstFree, d.NumberFree, d.NumRec, {}};
  // The slots the additions will take, as NewSlot takes them; a link that
  // cannot be there ends the list, as it ends the adds (damage).
  int32_t slot = d.FirstFree;
  while (slot >= 1 && slot <= d.NumRec && static_cast<int32_t>(m.slots.size()) < std::min(most_added, d.NumberFree)) {
    uint8_t link[kLinkLen];
    ReadIsamBlock(fb->DataFile, RecordPosition(*fb, slot), kLinkLen, link);
    if (!IsamStatus.Ok) return;
    m.slots.emplace_back(slot, GetInt32(link));
    slot = GetInt32(link);
  }
  const std::vector<uint8_t> bytes = Encode(m);
  IsamFile mark;
  AssignIsamFile(mark, MarkName(fb->DataFile.Name));
  CreateIsamFile(mark);
  if (!IsamStatus.Ok) return;
  WriteIsamBlock(mark, 0, static_cast<int64_t>(bytes.size()), bytes.data());
  KeepingFailure([&] { CloseIsamFile(mark); });
  if (!IsamStatus.Ok) {
    // Nothing of the import is written yet: the mark goes with it.
    KeepingIsamStatus([&] {
      ClearIsamStatus();
      EraseIsamFile(mark);
    });
  }
}

void CommitImport(Fileblock fb) {
  ClearIsamStatus();
  if (!IsOpenFileblock(fb)) return Fail(kNotOpen);
  EraseMark(MarkName(fb->DataFile.Name));
}

bool UndoCutShortImport(std::string_view name, int32_t& taken_out) {
  ClearIsamStatus();
  taken_out = 0;
  const FileblockNames names = SplitFileblockName(name);
  const std::string data = ForceExtension(names.data, "DAT");
  const std::string mark_name = MarkName(data);
  if (!IsamFileExists(mark_name)) return false;
  std::vector<uint8_t> bytes;
  Mark m;
  if (!ReadMarkFile(mark_name, bytes)) return false;
  uint8_t header[DataHeaderLen] = {};
  bool have_header = false;
  if (Decode(bytes, m) && IsamFileExists(data)) {
    WithOpenFile(data, [&](IsamFile& f) { ReadIsamBlock(f, 0, DataHeaderLen, header); });
    have_header = IsamStatus.Ok;
    if (!have_header && IsamStatus.Error != kFileReadError) return false;
    ClearIsamStatus();
  }
  const int32_t header_rec_len = GetInt32(header + kRecLenAt);
  // Not this data file's import, or one that changed nothing since the
  // data file was last closed properly: there is nothing to undo.
  const bool undo = have_header && header[InUseOffset] != 0 && (header_rec_len == m.rec_len || header_rec_len == 0);
  if (undo) {
    if (!CompleteJournaledWrite(data, ForceExtension(names.data, "JNL"))) return false;
    if (!WithOpenFile(data, [&](IsamFile& f) { PutBack(f, m, header_rec_len != 0, taken_out); })) return false;
  }
  if (!EraseMark(mark_name)) return false;
  return undo;
}

}  // namespace isam
