// Fileblock rebuild: packs the data file and builds every index anew from
// the records alone, which also mends a damaged index file.
//
// Files, from the name "data;index;save" (blanks removed):
//   data.DAT   renamed to save.SAV at the start, then made anew and filled
//              with the live records (DeletedLink 0), numbered densely
//   index.IX   made anew, empty, then filled one index at a time
//   save.SAV   the old data while the copy runs; erased once it is copied.
//              Left by a rebuild that stopped early, it is the old data of
//              the next one, even when a newer data file exists.
//   data.MSG   made only when a key must be refused as a duplicate; per
//              refused record, lines ending in CR LF:
//                "Key " key
//                "with the number " k " duplicate!"
//                "Data record - Dump follows"
//                (empty line)
//                the record's RecLen bytes as stored
//
// The new Fileblock stays open and marked in use (InUse 1) from its making
// to the end of the index pass, and a rebuild that gives up leaves it so:
// a process killed at any moment, or a rebuild that failed, never leaves
// files that look properly closed with indexes short of their records.
//
// Before the data file becomes the save file, its InUse byte is set to 2
// (RebuildMark): a save file that carries it in the header of a data file
// of this record length, beside no data file or one still marked in use,
// is the old data of a rebuild that did not finish, whatever its records
// hold (the copy skips what it cannot take, as the first rebuild did). Any
// other save file is not this engine's: no rebuild takes it as old data or
// replaces it, and the data file beside it is left alone.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "isam/data_file.h"
#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/isam.h"
#include "isam/journal.h"
#include "isam/key_search.h"
#include "isam/little_endian.h"
#include "isam/rebuild_keys.h"
#include "isam/status.h"
#include "platform/memory.h"

namespace isam {
namespace {

constexpr size_t MaxRebuildName = 128;
constexpr int32_t MaxRecLen = 65535;  // a record must fit one 64K section
constexpr std::string_view LineEnd = "\r\n";
constexpr int32_t kRunBytes = 65520;  // one transfer
// The copy is written in runs that end where the file reaches a multiple
// of this: the page cache then holds the new file in pieces of that size,
// which cost less to make than the mixed small ones of unaligned runs.
// (Runs of 2 MiB cost more again where the host takes back free memory.)
constexpr int64_t kWriteRun = int64_t{256} << 10;
constexpr int64_t kFlushAhead = int64_t{4} << 20;

struct RebuildNames {
  std::string data;
  std::string index;
  std::string save;
  bool separate_save = false;  // the save file has a place of its own
};

// "data;index;save": the index name defaults to the data name, the save
// name to the data name unless a third part names somewhere else.
RebuildNames SplitRebuildName(std::string_view name) {
  std::string text;
  for (char c : name.substr(0, MaxRebuildName)) {
    if (c != ' ') text += c;
  }
  RebuildNames names;
  const size_t first = text.find(';');
  names.data = text.substr(0, first);
  names.index = names.data;
  names.save = names.data;
  if (first == std::string::npos) return names;
  const size_t second = text.find(';', first + 1);
  names.index = text.substr(first + 1, second - (first + 1));
  if (second == std::string::npos) return names;
  std::string save = text.substr(second + 1);
  save = save.substr(0, save.find(';'));
  if (!save.empty() && save != names.index) {
    names.save = save;
    names.separate_save = true;
  }
  return names;
}

int32_t DeletedLink(const uint8_t* rec) { return GetInt32(rec); }

// A buffer of one or more records taken from the engine's heap.
class RecordBuffer {
 public:
  bool Take(int32_t len, int32_t records = 1) {
    const auto bytes = static_cast<uint64_t>(len) * static_cast<uint64_t>(records);
    if (platform::LargestFreeBlock() < bytes || !platform::TakeMemory(bytes)) {
      return false;
    }
    bytes_.reset(new uint8_t[bytes]());
    len_ = bytes;
    return true;
  }
  void Release() {
    if (!bytes_) return;
    bytes_.reset();
    platform::GiveMemory(len_);
    len_ = 0;
  }
  ~RecordBuffer() { Release(); }
  uint8_t* get() { return bytes_.get(); }
  uint64_t Bytes() const { return len_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint64_t len_ = 0;
};

constexpr uint8_t RebuildMark = 2;  // the InUse byte of data set aside

// Reads the whole of a file that may not be there; false when it cannot be
// opened or read. Only the header and the records' links are kept.
struct SlotLinks {
  uint8_t header[DataHeaderLen] = {};
  std::vector<int32_t> links;  // DeletedLink of each whole record slot
};

bool ReadSlotLinks(const std::string& name, int32_t rec_len, SlotLinks& out) {
  IsamFile f;
  AssignIsamFile(f, name);
  OpenIsamFile(f, false);
  if (!IsamStatus.Ok) return false;
  const int64_t size = SeekIsamFileEnd(f);
  bool ok = IsamStatus.Ok && size >= rec_len;
  if (ok) ReadIsamBlock(f, 0, DataHeaderLen, out.header);
  ok = ok && IsamStatus.Ok;
  for (int64_t at = rec_len; ok && at + rec_len <= size; at += rec_len) {
    uint8_t link[kLinkLen];
    ReadIsamBlock(f, at, kLinkLen, link);
    ok = IsamStatus.Ok;
    out.links.push_back(GetInt32(link));
  }
  KeepingIsamStatus([&] { CloseIsamFile(f); });
  return ok;
}

// Record data of this record length: a header of that length (or none
// yet, from a data file made and never closed), and every record live or
// linked to another record or the end.
bool IsRecordData(const SlotLinks& s, int32_t rec_len) {
  const int32_t header_rec_len = GetInt32(s.header + kRecLenAt);
  if (header_rec_len != rec_len && header_rec_len != 0) return false;
  const auto slots = static_cast<int64_t>(s.links.size());
  const int32_t num_rec = GetInt32(s.header + kNumRecAt);
  if (num_rec < 0 || num_rec > slots) return false;
  for (const int32_t link : s.links) {
    if (link < -1 || link > slots) return false;
  }
  return true;
}

// What a rebuild leaves on the data file it sets aside: its mark, in the
// header of a data file of this record length (or of one made and never
// closed, whose header is still all zero).
bool CarriesRebuildMark(const std::string& name, int32_t rec_len) {
  IsamFile f;
  AssignIsamFile(f, name);
  OpenIsamFile(f, false);
  if (!IsamStatus.Ok) return false;
  uint8_t header[DataHeaderLen] = {};
  ReadIsamBlock(f, 0, DataHeaderLen, header);
  const bool read = IsamStatus.Ok;
  CloseIsamFile(f);
  const int32_t header_rec_len = GetInt32(header + kRecLenAt);
  return read && header[InUseOffset] == RebuildMark && (header_rec_len == rec_len || header_rec_len == 0);
}

// The data file beside a save file: gone (renamed to the save file), or
// the new one that the rebuild was filling, marked in use.
bool DataFileFitsUnfinishedRebuild(const std::string& name) {
  if (!IsamFileExists(name)) return IsamStatus.Ok;
  IsamFile f;
  AssignIsamFile(f, name);
  OpenIsamFile(f, false);
  if (!IsamStatus.Ok) return false;
  uint8_t in_use = 0;
  ReadIsamBlock(f, InUseOffset, 1, &in_use);
  const bool marked = IsamStatus.Ok && in_use != 0;
  CloseIsamFile(f);
  return marked;
}

SaveFile FindSaveFile(const std::string& data_name, const std::string& save_name, int32_t rec_len) {
  const std::string save = ForceExtension(save_name, "SAV");
  if (!IsamFileExists(save)) return SaveFile::None;
  const bool unfinished =
      CarriesRebuildMark(save, rec_len) && DataFileFitsUnfinishedRebuild(ForceExtension(data_name, "DAT"));
  ClearIsamStatus();
  return unfinished ? SaveFile::UnfinishedRebuild : SaveFile::Foreign;
}

// Sets the data file's InUse byte, giving back the one it had. The mark
// goes on before the rename: a kill between the two leaves a data file
// marked in use, which the next open rebuilds.
// A file too short to have the byte is left so: it holds no record.
uint8_t SetInUseByte(IsamFile& data, uint8_t in_use) {
  uint8_t before = 1;
  OpenIsamFile(data, false);
  if (!IsamStatus.Ok) return before;
  ReadIsamBlock(data, InUseOffset, 1, &before);
  if (IsamStatus.Ok) {
    WriteIsamBlock(data, InUseOffset, 1, &in_use);
  } else if (IsamStatus.Error == kFileReadError) {
    ClearIsamStatus();
  }
  KeepingFailure([&] { CloseIsamFile(data); });
  return before;
}

class Rebuild {
 public:
  Rebuild(std::string_view name, int32_t rec_len, int16_t key_count, const KeyList& keys, KeyBuilder build_key)
      : names_(SplitRebuildName(name)),
        fileblock_name_(names_.data + ";" + names_.index),
        rec_len_(rec_len),
        key_count_(key_count),
        keys_(keys),
        build_key_(build_key),
        built_keys_(key_count) {}

  void Run() {
    if (!SetDataAside()) return;
    ForgetOldIndex();
    MakeFileblock(fb_, fileblock_name_, rec_len_, key_count_, keys_);
    if (!IsamStatus.Ok) return;
    if (!TakeBuffers()) return;
    if (!CopyRecords() || !ForgetSaveFile() || !BuildIndexes()) return;
    Finish();
  }

 private:
  bool SetDataAside();
  void ForgetOldIndex();
  bool TakeBuffers();
  void TakeRuns();
  bool CopyRecords();
  bool ReadSaved(uint32_t& have, uint32_t& at);
  bool WriteStaged(bool all);
  void FlushAhead(int64_t appended);
  bool ForgetSaveFile();
  void KeepKeys(const uint8_t* rec);
  bool BuildIndexes();
  bool BuildIndexesFromKeys(int32_t count);
  bool BuildIndexesFromRecords(int32_t count);
  bool EnterKey(int k, int32_t r, std::string_view key);
  bool ReadRecordForReport(int32_t r);
  bool ReportDuplicate(int k, const std::string& key);
  bool WriteReport(std::string_view text);
  void RemoveDuplicate(int k, int32_t r);
  std::string KeyOf(int k);
  void ReleaseBuffers();
  void CloseReport();
  void Finish();
  bool GiveUp(int16_t error);
  static bool Refuse(int16_t error) {
    Fail(error);
    return false;
  }
  bool GiveUpUnlessOk() { return IsamStatus.Ok || GiveUp(IsamStatus.Error); }

  const RebuildNames names_;
  const std::string fileblock_name_;
  const int32_t rec_len_;
  const int16_t key_count_;
  const KeyList& keys_;
  const KeyBuilder build_key_;
  Fileblock fb_ = nullptr;
  RecordBuffer old_rec_;  // as read from the save file
  RecordBuffer new_rec_;  // as stored in the new Fileblock
  // Records are read in runs of as many as one transfer holds and written
  // in aligned runs, when the heap has room: the same bytes in the same
  // places, in a fraction of the calls. Without the room a run is the one
  // record buffer.
  RecordBuffer run_in_;
  RecordBuffer run_out_;
  int32_t run_len_ = 1;
  uint8_t* in_ = nullptr;
  // Live records waiting to be appended, the first of them perhaps in part
  // (its start is written): staged_ bytes, for the file from staged_at_.
  uint8_t* out_ = nullptr;
  uint32_t out_room_ = 0;
  uint32_t staged_ = 0;
  int64_t staged_at_ = 0;
  // The keys of the copied records, while the heap has room for them.
  RebuildKeys built_keys_;
  std::vector<std::string> key_texts_;
  std::vector<std::string_view> cut_keys_;
  std::vector<bool> removed_;   // records refused as duplicates, by number
  int32_t new_rec_number_ = 0;  // the record new_rec_ holds, 0 for none
  IsamFile save_;
  IsamFile report_;
  int64_t unflushed_ = 0;  // bytes appended since the disk was last set writing
};

// The old data goes to the save file; a save file already there is old
// data a rebuild left behind and is taken instead.
bool Rebuild::SetDataAside() {
  IsamFile data;
  AssignIsamFile(data, ForceExtension(names_.data, "DAT"));
  const std::string save = ForceExtension(names_.save, "SAV");
  const SaveFile found = FindSaveFile(names_.data, names_.save, rec_len_);
  if (found == SaveFile::UnfinishedRebuild) return true;
  if (found == SaveFile::Foreign) return Refuse(kDataFileNotFound);
  if (!IsamFileExists(data.Name)) return Refuse(kDataFileNotFound);
  // A record write that a kill cut short is completed first: the rebuild
  // would take a half-written record for a live one.
  if (!CompleteJournaledWrite(data.Name, ForceExtension(names_.data, "JNL"))) return false;
  const uint8_t in_use = SetInUseByte(data, RebuildMark);
  if (!IsamStatus.Ok) return false;
  RenameIsamFile(data, save);
  if (IsamStatus.Ok) return true;
  if (!names_.separate_save) {
    // Nothing was set aside: the data file is as it was.
    KeepingIsamStatus([&] {
      ClearIsamStatus();
      SetInUseByte(data, in_use);
    });
  } else {
    // Renaming cannot reach the other place: copy there instead.
    ClearIsamStatus();
    IsamFile index;
    AssignIsamFile(index, ForceExtension(names_.index, "IX"));
    EraseIsamFile(index);
    ClearIsamStatus();
    CopyIsamFile(data.Name, save, true);
    return IsamStatus.Ok;
  }
  Fail(kDataFileNotFound);
  return false;
}

// The index file is made anew: the old one, cut to nothing there, would
// have its pages freed while the user waits. Erased while open, they are
// freed on the system's time, as the old data's are; failing that, the
// making replaces it as before.
void Rebuild::ForgetOldIndex() {
  IsamFile index;
  AssignIsamFile(index, ForceExtension(names_.index, "IX"));
  OpenIsamFile(index, false);
  if (IsamStatus.Ok) EraseOpenIsamFile(index);
  ClearIsamStatus();
}

bool Rebuild::TakeBuffers() {
  if (old_rec_.Take(rec_len_) && new_rec_.Take(rec_len_)) {
    TakeRuns();
    return true;
  }
  ReleaseBuffers();
  CloseUnfinishedFileblock(fb_);
  Fail(kNoWorkBuffers);
  return false;
}

// Writes in aligned runs want a run and a record of room; short of it,
// the writes are runs of whole records.
void Rebuild::TakeRuns() {
  const int32_t most = std::max<int32_t>(1, kRunBytes / rec_len_);
  const auto aligned_room = static_cast<int32_t>(kWriteRun + rec_len_);
  if (most > 1 && run_in_.Take(rec_len_, most) && (run_out_.Take(aligned_room) || run_out_.Take(rec_len_, most))) {
    run_len_ = most;
    in_ = run_in_.get();
    out_ = run_out_.get();
    out_room_ = static_cast<uint32_t>(run_out_.Bytes());
    return;
  }
  run_in_.Release();
  run_out_.Release();
  run_len_ = 1;
  in_ = old_rec_.get();
  out_ = new_rec_.get();
  out_room_ = static_cast<uint32_t>(rec_len_);
}

// Every live record of the save file, in order, after its header slot. A
// tail shorter than a record is ignored.
bool Rebuild::CopyRecords() {
  const uint32_t len = static_cast<uint32_t>(rec_len_);
  AssignIsamFile(save_, ForceExtension(names_.save, "SAV"));
  OpenIsamFile(save_, false);
  if (!GiveUpUnlessOk()) return false;
  uint32_t have = 0;
  uint32_t at = 0;
  if (!ReadSaved(have, at)) return GiveUp(IsamStatus.Error);
  if (have < len) return GiveUp(kFileReadError);  // not even the header slot
  at = len;
  staged_at_ = RecordPosition(*fb_, fb_->Key(0).NumRec + 1);
  for (;;) {
    if (have - at < len && (!ReadSaved(have, at) || have < len)) break;
    const uint8_t* rec = in_ + at;
    at += len;
    if (DeletedLink(rec) != 0) continue;
    KeepKeys(rec);
    if (staged_ + len > out_room_ && !WriteStaged(false)) return false;
    std::memcpy(out_ + staged_, rec, len);
    staged_ += len;
  }
  if (IsamStatus.Ok) return WriteStaged(true);
  // The records copied before the failed read reach the file whole.
  const int16_t error = IsamStatus.Error;
  return WriteStaged(true) && GiveUp(error);
}

// Keeps the part of a record left in the run and reads on behind it. A
// tail shorter than a record at the end of the file is ignored.
bool Rebuild::ReadSaved(uint32_t& have, uint32_t& at) {
  const uint32_t rest = have - at;
  std::memmove(in_, in_ + at, rest);
  const uint32_t room = static_cast<uint32_t>(run_len_) * static_cast<uint32_t>(rec_len_) - rest;
  const uint32_t got = ReadIsamFile(save_, in_ + rest, room);
  if (!IsamStatus.Ok) return false;
  have = rest + got;
  at = 0;
  return true;
}

// Appends staged records to the new data file, as AddRec appends each of
// them to a Fileblock whose deleted-record chain is empty: up to the last
// run boundary they reach (a record cut there stays staged in part), or
// all of them. The record count covers the records written whole.
bool Rebuild::WriteStaged(bool all) {
  const int64_t end = staged_at_ + staged_;
  int64_t upto = all ? end : end / kWriteRun * kWriteRun;
  if (upto <= staged_at_) upto = end;
  const auto bytes = static_cast<uint32_t>(upto - staged_at_);
  if (bytes == 0) return true;
  ClearIsamStatus();
  MarkInUse(*fb_);
  if (!GiveUpUnlessOk()) return false;
  KeyDescriptor& data = fb_->Key(0);
  data.HeaderModified = true;
  data.LastSlotWasReused = false;
  // One call, not the block write's 64K pieces, which would end unaligned.
  SeekIsamFile(fb_->DataFile, staged_at_);
  if (IsamStatus.Ok) WriteIsamFile(fb_->DataFile, out_, bytes);
  if (!GiveUpUnlessOk()) return false;
  data.NumRec = static_cast<int32_t>(upto / rec_len_) - 1;
  staged_at_ = upto;
  staged_ -= bytes;
  std::memmove(out_, out_ + bytes, staged_);
  FlushAhead(bytes);
  return true;
}

// The copy must be on the disk before the save file goes; writing it out
// while the copy runs leaves that flush little to wait for.
void Rebuild::FlushAhead(int64_t appended) {
  unflushed_ += appended;
  if (unflushed_ < kFlushAhead) return;
  StartFlushingIsamFile(fb_->DataFile);
  unflushed_ = 0;
}

// From here on the old data lives only in the new data file, which is
// made to reach the disk before the save file goes.
bool Rebuild::ForgetSaveFile() {
  ClearIsamStatus();
  FlushIsamFile(fb_->DataFile, false);
  if (!GiveUpUnlessOk()) return false;
  // Freeing the old data's pages and blocks is the system's business: the
  // user need not wait for it.
  EraseOpenIsamFile(save_);
  return GiveUpUnlessOk();
}

// The keys come from the records as the copy passes them, built as the
// index passes would build them.
void Rebuild::KeepKeys(const uint8_t* rec) {
  if (key_count_ <= 0 || !built_keys_.Holding()) return;
  key_texts_.resize(static_cast<size_t>(key_count_));
  cut_keys_.resize(key_texts_.size());
  for (int k = 1; k <= key_count_; ++k) {
    std::string& key = key_texts_[static_cast<size_t>(k - 1)];
    key = build_key_(rec, k);
    cut_keys_[static_cast<size_t>(k - 1)] = CutKey(key);
  }
  built_keys_.Add(cut_keys_.data());
}

// One pass over the records per index; records refused as duplicates in an
// earlier pass are deleted by then and skipped.
bool Rebuild::BuildIndexes() {
  const int32_t count = UsedRecCount(fb_);
  if (built_keys_.Holding() && built_keys_.Records() == count) return BuildIndexesFromKeys(count);
  built_keys_.Release();
  return BuildIndexesFromRecords(count);
}

bool Rebuild::BuildIndexesFromKeys(int32_t count) {
  for (int k = 1; k <= key_count_; ++k) {
    RebuildKeys::Reader keys(built_keys_);
    for (int32_t r = 1; r <= count; ++r) {
      const std::string_view key = keys.Next(k);
      if (!removed_.empty() && removed_[static_cast<size_t>(r)]) continue;
      if (!EnterKey(k, r, key)) return false;
    }
  }
  return true;
}

bool Rebuild::BuildIndexesFromRecords(int32_t count) {
  for (int k = 1; k <= key_count_; ++k) {
    for (int32_t first = 1; first <= count; first += run_len_) {
      const int32_t n = std::min(run_len_, count - first + 1);
      ClearIsamStatus();
      ReadIsamBlock(fb_->DataFile, RecordPosition(*fb_, first), static_cast<int64_t>(n) * rec_len_, in_);
      if (!GiveUpUnlessOk()) return false;
      for (int32_t j = 0; j < n; ++j) {
        const uint8_t* rec = in_ + static_cast<size_t>(j) * rec_len_;
        if (DeletedLink(rec) != 0) continue;
        std::memmove(new_rec_.get(), rec, static_cast<size_t>(rec_len_));
        new_rec_number_ = first + j;
        if (!EnterKey(k, first + j, KeyOf(k))) return false;
      }
    }
  }
  return true;
}

std::string Rebuild::KeyOf(int k) {
  std::string key = build_key_(new_rec_.get(), k);
  key.resize(CutKey(key).size());
  return key;
}

bool Rebuild::EnterKey(int k, int32_t r, std::string_view key) {
  if (key.empty()) return true;
  AddKey(fb_, k, r, key);
  if (IsamStatus.Ok) return true;
  if (IsamStatus.Error != kDuplicateKey) return GiveUp(IsamStatus.Error);
  ClearIsamStatus();
  if (!ReadRecordForReport(r) || !ReportDuplicate(k, std::string(key))) return false;
  RemoveDuplicate(k, r);
  return true;
}

// The record itself, for the report; keys from the store leave it unread.
bool Rebuild::ReadRecordForReport(int32_t r) {
  if (new_rec_number_ == r) return true;
  GetRec(fb_, r, new_rec_.get());
  if (!GiveUpUnlessOk()) return false;
  new_rec_number_ = r;
  return true;
}

// A refused record leaves the data file and the indexes built so far; what
// these steps answer does not matter.
void Rebuild::RemoveDuplicate(int k, int32_t r) {
  for (int j = 1; j < k; ++j) DeleteKey(fb_, j, r, KeyOf(j));
  DeleteRec(fb_, r);
  const bool gone = IsamStatus.Ok;
  ClearIsamStatus();
  // Only a record that left the data file is skipped by the later passes.
  if (!gone) return;
  if (removed_.empty()) removed_.resize(static_cast<size_t>(fb_->Key(0).NumRec) + 1);
  removed_[static_cast<size_t>(r)] = true;
}

bool Rebuild::ReportDuplicate(int k, const std::string& key) {
  if (!report_.IsOpen()) {
    AssignIsamFile(report_, ForceExtension(names_.data, "MSG"));
    CreateIsamFile(report_);
    if (!GiveUpUnlessOk()) return false;
  }
  const std::string_view record(reinterpret_cast<const char*>(new_rec_.get()), static_cast<size_t>(rec_len_));
  return WriteReport("Key " + key) && WriteReport("with the number " + std::to_string(k) + " duplicate!") &&
         WriteReport("Data record - Dump follows") && WriteReport("") && WriteReport(record);
}

bool Rebuild::WriteReport(std::string_view text) {
  std::string line(text);
  line += LineEnd;
  WriteIsamFile(report_, line.data(), static_cast<uint32_t>(line.size()));
  return GiveUpUnlessOk();
}

void Rebuild::ReleaseBuffers() {
  built_keys_.Release();
  run_in_.Release();
  run_out_.Release();
  old_rec_.Release();
  new_rec_.Release();
}

// The report is only a convenience; failing to close it changes nothing.
void Rebuild::CloseReport() {
  if (!report_.IsOpen()) return;
  CloseIsamFile(report_);
  ClearIsamStatus();
}

void Rebuild::Finish() {
  ReleaseBuffers();
  CloseReport();
  CloseFileblock(fb_);
}

// The files stay as they are: before the save file is erased it still holds
// all the old data, after that the data file holds every live record. The
// new Fileblock stays marked for a rebuild either way.
bool Rebuild::GiveUp(int16_t error) {
  if (save_.IsOpen()) CloseIsamFile(save_);
  ReleaseBuffers();
  CloseUnfinishedFileblock(fb_);
  CloseReport();
  Fail(error);
  return false;
}

}  // namespace

SaveFile FindSaveFile(std::string_view name, int32_t rec_len) {
  ClearIsamStatus();
  const RebuildNames names = SplitRebuildName(name);
  return FindSaveFile(names.data, names.save, rec_len);
}

bool DataFileIsSound(std::string_view name, int32_t rec_len) {
  ClearIsamStatus();
  const RebuildNames names = SplitRebuildName(name);
  SlotLinks links;
  const bool sound = ReadSlotLinks(ForceExtension(names.data, "DAT"), rec_len, links) && IsRecordData(links, rec_len);
  ClearIsamStatus();
  return sound;
}

void RebuildFileblock(std::string_view name, int32_t rec_len, int16_t key_count, const KeyList& keys,
                      KeyBuilder build_key) {
  ClearIsamStatus();
  if (rec_len > MaxRecLen) return Fail(kRecordSectionTooLong);
  Rebuild(name, rec_len, key_count, keys, build_key).Run();
}

}  // namespace isam
