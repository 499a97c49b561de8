// The data file of a Fileblock: fixed-length slots of RecLen bytes behind
// a header record (the layout is drawn in file_format.h). The
// counters live in descriptor 0 while the Fileblock is open and reach the
// header only at close. Every write into a record slot goes through the
// record journal (journal.cc), so that a kill cannot leave it half done.
#include "isam/data_file.h"

#include <algorithm>
#include <climits>

#include "isam/damage.h"
#include "isam/errors.h"
#include "isam/index_page.h"
#include "isam/isam.h"
#include "isam/journal.h"
#include "isam/little_endian.h"
#include "isam/status.h"

namespace isam {

void ReadDataHeader(FileblockDescriptor& fb, uint8_t& in_use) {
  uint8_t h[DataHeaderLen];
  ReadIsamBlock(fb.DataFile, 0, DataHeaderLen, h);
  if (!IsamStatus.Ok) return;
  KeyDescriptor& d = fb.Key(0);
  d.FirstFree = GetInt32(h + kFirstFreeAt);
  d.NumberFree = GetInt32(h + kNumberFreeAt);
  d.NumRec = GetInt32(h + kNumRecAt);
  d.RecLen = GetInt32(h + kRecLenAt);
  fb.KeyCount = static_cast<int8_t>(h[kKeyCountAt]);
  in_use = h[InUseOffset];
}

void WriteDataHeader(FileblockDescriptor& fb, uint8_t in_use) {
  uint8_t h[DataHeaderLen];
  const KeyDescriptor& d = fb.Key(0);
  PutInt32(h + kFirstFreeAt, d.FirstFree);
  PutInt32(h + kNumberFreeAt, d.NumberFree);
  PutInt32(h + kNumRecAt, d.NumRec);
  PutInt32(h + kRecLenAt, d.RecLen);
  PutInt32(h + kKeyCountAt, fb.KeyCount);
  h[InUseOffset] = in_use;
  WriteIsamBlock(fb.DataFile, 0, DataHeaderLen, h);
}

// Invariant: InUseWritten is set only once the byte 1 is on disk, so a
// failed write leaves the next change to try again and no change ever
// reaches the files while the byte on disk is 0. The byte is made durable
// before the change that follows it.
void MarkInUse(FileblockDescriptor& fb) {
  if (fb.InUseWritten) return;
  const uint8_t in_use = 1;
  fb.InUseWritten = Succeeds([&] { WriteIsamBlock(fb.DataFile, InUseOffset, 1, &in_use); }) &&
                    Succeeds([&] { FlushIsamFile(fb.DataFile, false); });
}

bool TakeFreeSlot(IsamFile& file, int64_t position, KeyDescriptor& d, int32_t highest) {
  uint8_t link[kLinkLen];
  if (!Succeeds([&] { ReadIsamBlock(file, position, kLinkLen, link); })) {
    return true;
  }
  if (!FreeLinkIsSound(d, highest, GetInt32(link))) return false;
  d.FirstFree = GetInt32(link);
  d.NumberFree -= 1;
  d.LastSlotWasReused = true;
  return true;
}

void ReleaseSlot(IsamFile& file, int64_t position, KeyDescriptor& d, int32_t slot) {
  ReleaseSlotWith(d, slot, [&](const uint8_t* link) { WriteIsamBlock(file, position, kLinkLen, link); });
}

// A new slot is only counted here; it comes into being when its record is
// written.
void NewRecordSlot(FileblockDescriptor& fb, int32_t& slot) {
  KeyDescriptor& d = fb.Key(0);
  d.HeaderModified = true;
  if (d.FirstFree != -1) {
    if (!FreeHeadIsSound(d, d.NumRec)) return DataDamaged(fb);
    slot = d.FirstFree;
    if (!TakeFreeSlot(fb.DataFile, RecordPosition(fb, slot), d, d.NumRec)) {
      DataDamaged(fb);
    }
    return;
  }
  // Record numbers are 32-bit: a header that has handed out the last one
  // was not written by this engine.
  if (d.NumRec == INT32_MAX) return DataDamaged(fb);
  d.LastSlotWasReused = false;
  d.NumRec += 1;
  slot = d.NumRec;
}

void FreeRecordSlot(FileblockDescriptor& fb, int32_t slot) {
  ReleaseSlotWith(fb.Key(0), slot, [&](const uint8_t* link) { WriteRecordBytes(fb, slot, kLinkLen, link); });
}

namespace {

// The part of a record a full disk let through is cut off again, so that
// the file ends with its last whole record; cutting needs no space. The
// failure of the append stays what is reported.
void CutAfterLastRecord(FileblockDescriptor& fb, int32_t slot) {
  const IsamStatusRecord failure = IsamStatus;
  ClearIsamStatus();
  SeekIsamFile(fb.DataFile, RecordPosition(fb, slot));
  if (IsamStatus.Ok) WriteIsamFile(fb.DataFile, nullptr, 0);
  IsamStatus = failure;
}

}  // namespace

void AddRec(Fileblock fb, int32_t& rec_num, const void* rec) {
  ClearIsamStatus();
  MarkInUse(*fb);
  if (!IsamStatus.Ok) return;
  int32_t slot = 0;
  NewSlot(*fb, 0, slot);
  if (!IsamStatus.Ok) return;
  rec_num = slot;
  KeyDescriptor& d = fb->Key(0);
  if (d.LastSlotWasReused) {
    WriteRecordBytes(*fb, slot, d.RecLen, rec);
  } else {
    // Past the last record a write needs no journal entry: one a kill cuts
    // short leaves a tail shorter than a record, which the rebuild the next
    // open calls for ignores, so the record is all there or not at all.
    WriteIsamBlock(fb->DataFile, RecordPosition(*fb, slot), d.RecLen, rec);
  }
  // An append that did not reach the file is undone; a reused slot stays
  // off the chain.
  if (!IsamStatus.Ok && !d.LastSlotWasReused) {
    d.NumRec -= 1;
    CutAfterLastRecord(*fb, slot);
  }
}

void GetRec(Fileblock fb, int32_t rec_num, void* rec) {
  ClearIsamStatus();
  ReadIsamBlock(fb->DataFile, RecordPosition(*fb, rec_num), fb->Key(0).RecLen, rec);
}

void PutRec(Fileblock fb, int32_t rec_num, const void* rec) {
  ClearIsamStatus();
  if (rec_num == 0) return Fail(kPutRecordZero);
  MarkInUse(*fb);
  if (!IsamStatus.Ok) return;
  WriteRecordBytes(*fb, rec_num, fb->Key(0).RecLen, rec);
}

void DeleteRec(Fileblock fb, int32_t rec_num) {
  ClearIsamStatus();
  if (rec_num == 0) return Fail(kDeleteRecordZero);
  MarkInUse(*fb);
  if (!IsamStatus.Ok) return;
  FreeSlot(*fb, rec_num, 0);
}

// Computed in 64 bits: the open refuses counts that cannot be, but deleting
// numbers never handed out can still push NumberFree past NumRec.
int32_t UsedRecCount(Fileblock fb) {
  ClearIsamStatus();
  const int64_t used = int64_t{fb->Key(0).NumRec} - int64_t{fb->Key(0).NumberFree};
  return static_cast<int32_t>(std::clamp<int64_t>(used, 0, INT32_MAX));
}

int32_t RecordLength(Fileblock fb) { return fb->Key(0).RecLen; }

}  // namespace isam
