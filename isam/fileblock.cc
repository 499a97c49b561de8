// Fileblock lifecycle: names, make, open, close, delete, the open list and
// the engine's exit procedure.
//
// A new data file is RecLen bytes, all zero except the InUse byte:
//   offset 0..19  FirstFree, NumberFree, NumRec, RecLen, KeyCount  (0 here)
//   offset 20     InUse = 1            (the real header comes at close)
//   offset 21..   zero up to RecLen
// A new index file is one index record of IndexRecLen zero bytes: the
// sections of record 0 that the first close fills with the index headers.
// The index file is made first; the data file is written as <data>.NEW and
// renamed to <data>.DAT once complete, so that the data file, by which the
// open knows a Fileblock is there, is never seen half made. A make replaces
// the files of its name, so it is the caller's to hold the name first
// (tapedb/tape_hold.h); a make that fails erases only the files it made
// itself, never one that another program put in their place.
//
// Running out of memory for a descriptor is the engine's error, not a crash.
#include <cstdlib>
#include <new>
#include <string>

#include "isam/damage.h"
#include "isam/data_file.h"
#include "isam/descriptors.h"
#include "isam/dialog_replay.h"
#include "isam/errors.h"
#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/isam.h"
#include "isam/journal.h"
#include "isam/page_stack.h"
#include "isam/status.h"
#include "platform/dosfile.h"

namespace isam {
namespace {

// ---- Status helpers ---------------------------------------------------------

// Runs a clean-up step without letting it change the failure being reported.
template <class Step>
void KeepingStatus(Step step) {
  const IsamStatusRecord kept = IsamStatus;
  step();
  IsamStatus = kept;
}

// Erases a file that may well not exist; the outcome does not matter.
void EraseIfPresent(std::string_view name) {
  IsamFile f;
  AssignIsamFile(f, name);
  EraseIsamFile(f);
  ClearIsamStatus();
}

// ---- The open list ----------------------------------------------------------

// Singly linked, in the order the Fileblocks were made or opened.
struct OpenListEntry {
  FileblockDescriptor* fb;
  OpenListEntry* next;
};
OpenListEntry* open_list = nullptr;

void StartEngine();

bool AddToOpenList(FileblockDescriptor* fb) {
  StartEngine();
  OpenListEntry** end = &open_list;
  while (*end != nullptr) end = &(*end)->next;
  *end = new (std::nothrow) OpenListEntry{fb, nullptr};
  return *end != nullptr;
}

void RemoveFromOpenList(const FileblockDescriptor* fb) {
  for (OpenListEntry** e = &open_list; *e != nullptr; e = &(*e)->next) {
    if ((*e)->fb != fb) continue;
    OpenListEntry* gone = *e;
    *e = gone->next;
    delete gone;
    return;
  }
}

// ---- Descriptors --------------------------------------------------------------

// A descriptor holds its data-file entry (key 0) from the start.
FileblockDescriptor* NewDescriptor() {
  try {
    auto fb = std::make_unique<FileblockDescriptor>();
    fb->Keys.push_back(std::make_unique<KeyDescriptor>());
    return fb.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Adds the key descriptors 1 … count; false when memory is short.
bool AddKeyDescriptors(FileblockDescriptor& fb, int count) {
  try {
    fb.Keys.reserve(static_cast<size_t>(count) + 1);
    for (int k = 1; k <= count; ++k) {
      fb.Keys.push_back(std::make_unique<KeyDescriptor>());
    }
    return true;
  } catch (const std::bad_alloc&) {
    fb.Keys.resize(1);
    return false;
  }
}

void FreeDescriptor(FileblockDescriptor* fb) { delete fb; }

void CloseIfOpen(IsamFile& f) {
  if (f.IsOpen()) CloseIsamFile(f);
}

// The names of the files a Fileblock keeps open.
void AssignNames(FileblockDescriptor& fb, const FileblockNames& names) {
  AssignIsamFile(fb.DataFile, ForceExtension(names.data, "DAT"));
  AssignIsamFile(fb.IndexFile, ForceExtension(names.index, "IX"));
  AssignIsamFile(fb.JournalFile, ForceExtension(names.data, "JNL"));
}

// ---- Make ---------------------------------------------------------------------

// A data file is made under this extension and takes its own name only once
// it is complete, after the index file: a process killed while making a
// Fileblock leaves no data file (the next start makes one) or a whole one.
constexpr std::string_view NewDataExtension = "NEW";

// Undoes a make whose files exist: nothing of it stays, on disk or in memory.
// Each goes while it is still open, and only while its name is still its
// own: a file of that name that another program made stays.
void DiscardMade(Fileblock& fb) {
  KeepingStatus([&] {
    for (IsamFile* f : {&fb->JournalFile, &fb->IndexFile, &fb->DataFile}) {
      if (f->IsOpen()) EraseOwnIsamFile(*f);
    }
    FreeDescriptor(fb);
  });
  fb = nullptr;
}

// A file of a make that failed goes, if it is still open and still has its
// name; the failure stays in IsamStatus. Always false.
bool Drop(IsamFile& f) {
  KeepingStatus([&] {
    if (f.IsOpen()) EraseOwnIsamFile(f);
  });
  return false;
}

// The index file with record 0 of zeros when there are indexes; otherwise
// a leftover one of that name goes.
bool MakeIndexFile(FileblockDescriptor& fb) {
  if (fb.KeyCount == 0) {
    EraseIfPresent(fb.IndexFile.Name);
    return true;
  }
  CreateIsamFile(fb.IndexFile);
  if (IsamStatus.Ok) ExtendIsamFile(fb.IndexFile, 0, fb.IndexRecLen);
  return IsamStatus.Ok;
}

// Slot 0 of zeros, then the header bytes with only InUse set.
void WriteNewDataFile(IsamFile& file, int32_t rec_len) {
  ExtendIsamFile(file, 0, rec_len);
  if (!IsamStatus.Ok) return;
  uint8_t header[DataHeaderLen] = {};
  header[InUseOffset] = 1;
  WriteIsamBlock(file, 0, sizeof header, header);
}

// The complete new data file replaces any of the data file's name (one a
// rebuild left beside its save file) and is opened under that name. It
// stays open until then, so that a failure erases this file and no other.
bool MakeDataFile(FileblockDescriptor& fb, IsamFile& fresh, int32_t rec_len) {
  CreateIsamFile(fresh);
  if (!IsamStatus.Ok) return false;
  WriteNewDataFile(fresh, rec_len);
  if (IsamStatus.Ok && IsamFileExists(fb.DataFile.Name)) EraseIsamFile(fb.DataFile);
  if (IsamStatus.Ok) RenameIsamFile(fresh, fb.DataFile.Name);
  if (!IsamStatus.Ok) return Drop(fresh);
  const int handle = fresh.Handle;
  AssignIsamFile(fresh, fb.DataFile.Name);  // the same open file, by its new name
  fresh.Handle = handle;
  OpenIsamFile(fb.DataFile, false);
  if (!IsamStatus.Ok) return Drop(fresh);
  CloseIsamFile(fresh);
  if (!IsamStatus.Ok) return Drop(fb.DataFile);
  ReadIsamFileThroughMap(fb.DataFile);
  return true;
}

void InitDataDescriptor(KeyDescriptor& d, int32_t rec_len) {
  d.FirstFree = -1;
  d.NumberFree = 0;
  d.NumRec = 0;
  d.RecLen = rec_len;
  d.HeaderModified = true;
  d.LastSlotWasReused = true;
}

// An index just made or opened has no position and no sequential search
// (the program's default).
void StartUnpositioned(KeyDescriptor& d) {
  d.Depth = 0;
  d.PosValid = false;
  d.SeqSearch = false;
}

// Lays out the indexes one section after another; false on a bad KeyLen.
bool InitIndexDescriptors(FileblockDescriptor& fb, const KeyList& keys) {
  for (int k = 1; k <= fb.KeyCount; ++k) {
    const KeyListEntry& entry = keys[static_cast<size_t>(k)];
    if (entry.KeyLen < 1 || entry.KeyLen > MaxKeyLen) return false;
    KeyDescriptor& d = fb.Key(k);
    d.KeyLen = entry.KeyLen;
    d.PageLen() = PageLenFor(entry.KeyLen);
    d.SectionOffset = fb.IndexRecLen;
    fb.IndexRecLen += d.PageLen();
    d.NumKeys = 0;
    d.FirstFree = -1;
    d.NumberFree = 0;
    d.NumPages() = 0;
    d.Root = 0;
    d.AllowDup = entry.AllowDup != 0;
    StartUnpositioned(d);
    d.LastSlotWasReused = true;
    d.HeaderModified = true;
  }
  return true;
}

// ---- Open ---------------------------------------------------------------------

void FailOpen(FileblockDescriptor* fb) {
  KeepingStatus([&] {
    CloseIfOpen(fb->JournalFile);
    CloseIfOpen(fb->IndexFile);
    CloseIfOpen(fb->DataFile);
    FreeDescriptor(fb);
  });
}

// An index file that is missing, or that the system cannot read, asks for
// a rebuild (10010); one the system refuses to this program (access
// denied: read-only, or not the user's) is reported as it is: it is not
// damaged, and a rebuild could not write it either.
bool OpenIndexFile(FileblockDescriptor& fb) {
  if (fb.KeyCount == 0) return true;
  OpenIsamFile(fb.IndexFile, false);
  if (IsamStatus.Ok) return true;
  const bool refused = IsamStatus.Error == kUnexpectedDosError && IsamStatus.DosError == platform::DosAccessDenied;
  if (IsamStatus.Error != kTooManyFiles && !refused) IsamStatus.Error = kDamagedIndex;
  return false;
}

// Reads every index header; each index's section follows the one before.
bool LoadIndexDescriptors(FileblockDescriptor& fb) {
  fb.IndexRecLen = 0;
  fb.IndexRecsAllocated = 0;
  for (int k = 1; k <= fb.KeyCount; ++k) {
    KeyDescriptor& d = fb.Key(k);
    d.SectionOffset = fb.IndexRecLen;
    uint8_t unused = 0;
    ReadHeader(fb, k, unused);
    // An index file too short for its headers is damaged, not unreadable.
    if (!IsamStatus.Ok && IsamStatus.Error == kFileReadError) IsamStatus.Error = kDamagedIndex;
    if (!IsamStatus.Ok) return false;
    d.KeyLen = static_cast<uint8_t>(KeyLenFromPageLen(d.PageLen()));
    if (d.KeyLen == 0) {
      Fail(kIncompatibleFileblock);
      return false;
    }
    fb.IndexRecLen += d.PageLen();
    if (d.NumPages() > fb.IndexRecsAllocated) {
      fb.IndexRecsAllocated = d.NumPages();
    }
    StartUnpositioned(d);
    d.HeaderModified = false;
    d.LastSlotWasReused = false;
  }
  return true;
}

// Header values no Fileblock can have (isam/damage.h) are refused with
// 10430 for the data file and 10010 for an index, as is an index file too
// short for the pages its headers count.
bool HeadersAreSound(FileblockDescriptor& fb) {
  if (!DataHeaderIsSound(fb.Key(0))) {
    Fail(kDamagedData);
    return false;
  }
  if (fb.KeyCount == 0) return true;
  for (int k = 1; k <= fb.KeyCount; ++k) {
    if (!IndexHeaderIsSound(fb.Key(k))) {
      Fail(kDamagedIndex);
      return false;
    }
  }
  const int64_t size = SeekIsamFileEnd(fb.IndexFile);
  if (!IsamStatus.Ok) return false;
  if ((int64_t{fb.IndexRecsAllocated} + 1) * fb.IndexRecLen > size) {
    Fail(kDamagedIndex);
    return false;
  }
  return true;
}

// Opens the files and loads the descriptors; on failure the files opened
// so far are still open and the status tells why.
bool LoadFileblock(FileblockDescriptor& fb, const FileblockNames& names) {
  AssignNames(fb, names);
  OpenIsamFile(fb.DataFile, false);
  if (!IsamStatus.Ok) return false;
  // Records are read many times for each written: copies, not calls.
  ReadIsamFileThroughMap(fb.DataFile);
  uint8_t in_use = 0;
  ReadHeader(fb, 0, in_use);
  if (!IsamStatus.Ok) return false;
  // Before anything reads a record, so that a rebuild finds it whole.
  if (!CompleteJournaledWrite(fb, in_use)) return false;
  const int key_count = static_cast<uint8_t>(fb.KeyCount);
  if (key_count > MaxKeys) {
    Fail(kTooManyKeysOrReadError);
    return false;
  }
  if (!AddKeyDescriptors(fb, key_count)) {
    Fail(kOpenNoDescriptorMemory);
    return false;
  }
  if (!OpenIndexFile(fb)) return false;
  fb.Key(0).HeaderModified = false;
  fb.Key(0).LastSlotWasReused = false;
  if (!LoadIndexDescriptors(fb)) return false;
  if (in_use != 0) {
    // Changed and never closed properly: the indexes must be rebuilt.
    Fail(kDamagedIndex);
    return false;
  }
  if (!HeadersAreSound(fb)) return false;
  fb.InUseWritten = false;
  // Last, so that no refused open leaves a journal made for nothing.
  return StartJournal(fb);
}

// A dialog file left beside the data file is replayed into the Fileblock
// and then erased; when it cannot be, the Fileblock is closed again.
void ApplyDialogFile(Fileblock& fb, const FileblockNames& names) {
  IsamFile& dialog = fb->DialogFile;
  AssignIsamFile(dialog, ForceExtension(names.data, "DIA"));
  OpenIsamFile(dialog, false);
  if (!IsamStatus.Ok && IsamStatus.Error == kFileNotFound) {
    ClearIsamStatus();
    return;
  }
  if (IsamStatus.Ok) {
    ReplayDialogFile(*fb);
    if (!IsamStatus.Ok) {
      KeepingStatus([&] { CloseIsamFile(dialog); });
    } else {
      CloseIsamFile(dialog);
      if (IsamStatus.Ok) EraseIsamFile(dialog);
    }
  }
  if (!IsamStatus.Ok) KeepingStatus([&] { CloseFileblock(fb); });
}

// ---- Close --------------------------------------------------------------------

// True when the disk is there to be written; otherwise the status holds
// 10110 and the Fileblock must stay open for another try.
bool DriveReady(const FileblockDescriptor& fb) {
  IsamFileExists(fb.DataFile.Name);
  if (IsamStatus.Error == kDriveNotReady) return false;
  if (fb.KeyCount > 0) {
    IsamFileExists(fb.IndexFile.Name);
    if (IsamStatus.Error == kDriveNotReady) return false;
  }
  return true;
}

// Index records grown ahead for splits that did not come go again, so that
// the file ends with the last page an index uses. Cutting needs no space;
// a file left longer would only hold zeros that nothing reads.
void CutIndexRecordsGrownAhead(FileblockDescriptor& fb) {
  const int32_t used = IndexRecsInUse(fb);
  if (fb.IndexRecsAllocated <= used) return;
  KeepingStatus([&] {
    ClearIsamStatus();
    SeekIsamFile(fb.IndexFile, (int64_t{used} + 1) * fb.IndexRecLen);
    if (IsamStatus.Ok) WriteIsamFile(fb.IndexFile, nullptr, 0);
  });
}

// Dirty pages, then every changed index header; stops at the first failure.
bool WriteBackIndexes(FileblockDescriptor& fb) {
  FlushFileblockPages(fb, true);
  if (!IsamStatus.Ok) return false;
  CutIndexRecordsGrownAhead(fb);
  for (int k = 1; k <= fb.KeyCount; ++k) {
    KeyDescriptor& d = fb.Key(k);
    if (!d.HeaderModified) continue;
    d.HeaderModified = false;
    WriteHeader(fb, k, 0);
    if (!IsamStatus.Ok) return false;
  }
  return true;
}

// The data header is written when the file was changed (InUse 1 on disk),
// with InUse 0 only if everything before went well and the contents are
// whole: a failed close, or an unfinished Fileblock, stays marked for a
// rebuild.
bool WriteBackData(FileblockDescriptor& fb, bool ok, bool finished) {
  uint8_t in_use = 1;
  if (ok) {
    ReadIsamBlock(fb.DataFile, InUseOffset, 1, &in_use);
    ok = IsamStatus.Ok;
    if (!ok) in_use = 1;
  }
  if (in_use != 0 || !ok || !finished) {
    WriteHeader(fb, 0, ok && finished ? 0 : 1);
    ok = ok && IsamStatus.Ok;
  }
  return ok;
}

void Close(Fileblock& fb, bool finished) {
  ClearIsamStatus();
  if (!IsOpenFileblock(fb)) return Fail(kNotOpen);
  if (!DriveReady(*fb)) return;
  ClearIsamStatus();
  bool ok = WriteBackIndexes(*fb);
  if (fb->KeyCount > 0) {
    CloseIsamFile(fb->IndexFile);
    ok = ok && IsamStatus.Ok;
  }
  // Damage found while open leaves the Fileblock marked for a rebuild.
  ok = WriteBackData(*fb, ok && !fb->Damaged, finished);
  CloseIsamFile(fb->DataFile);
  ok = ok && IsamStatus.Ok;
  EndJournal(*fb);
  // After a failed write-back some buffers may still name this Fileblock;
  // none may outlive its descriptor.
  DiscardFileblockPages(*fb);
  RemoveFromOpenList(fb);
  FreeDescriptor(fb);
  fb = nullptr;
  ClearIsamStatus();
  if (!ok) Fail(kCloseFailed);
}

}  // namespace

bool IsOpenFileblock(const FileblockDescriptor* fb) {
  if (fb == nullptr) return false;
  for (const OpenListEntry* e = open_list; e != nullptr; e = e->next) {
    if (e->fb == fb) return true;
  }
  return false;
}

// ---- Names --------------------------------------------------------------------

FileblockNames SplitFileblockName(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c != ' ') text += c;
  }
  const size_t first = text.find(';');
  if (first == std::string::npos) return {text, text};
  std::string rest = text.substr(first + 1);
  return {text.substr(0, first), rest.substr(0, rest.find(';'))};
}

std::string ForceExtension(std::string_view name, std::string_view ext) {
  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && name.find_first_of("\\/", dot) == std::string_view::npos;
  std::string result(has_extension ? name.substr(0, dot) : name);
  result += '.';
  result += ext;
  return result;
}

// ---- Operations ---------------------------------------------------------------

void MakeFileblock(Fileblock& fb, std::string_view name, int32_t rec_len, int16_t key_count, const KeyList& keys) {
  const FileblockNames names = SplitFileblockName(name);
  ClearIsamStatus();
  if (rec_len < MinRecLen) return Fail(kBadRecLen);
  if (key_count < 0 || key_count > MaxKeys) return Fail(kBadKeyCount);
  fb = NewDescriptor();
  if (fb == nullptr) return Fail(kMakeNoFileblockMemory);
  EraseIfPresent(ForceExtension(names.data, "DIA"));
  if (!AddKeyDescriptors(*fb, key_count)) {
    FreeDescriptor(fb);
    fb = nullptr;
    return Fail(kMakeNoDescriptorMemory);
  }
  AssignNames(*fb, names);
  InitDataDescriptor(fb->Key(0), rec_len);
  fb->InUseWritten = true;
  fb->KeyCount = static_cast<int8_t>(key_count);
  fb->IndexRecLen = 0;
  fb->IndexRecsAllocated = 0;
  // Checked before any file is touched, so that a refused key list leaves
  // the files of that name as they were.
  if (!InitIndexDescriptors(*fb, keys)) Fail(kMakeKeyTooLong);
  if (!IsamStatus.Ok || !EraseJournal(fb->JournalFile)) {
    KeepingStatus([&] { FreeDescriptor(fb); });
    fb = nullptr;
    return;
  }
  IsamFile fresh;
  AssignIsamFile(fresh, ForceExtension(names.data, NewDataExtension));
  if (!MakeIndexFile(*fb) || !MakeDataFile(*fb, fresh, rec_len) || !StartJournal(*fb)) {
    return DiscardMade(fb);
  }
  if (!AddToOpenList(fb)) {
    Fail(kMakeNoFileblockMemory);
    return DiscardMade(fb);
  }
}

void OpenFileblock(Fileblock& fb, std::string_view name) {
  const FileblockNames names = SplitFileblockName(name);
  ClearIsamStatus();
  if (IsOpenFileblock(fb)) return Fail(kAlreadyOpen);
  FileblockDescriptor* opened = NewDescriptor();
  if (opened == nullptr) return Fail(kOpenNoFileblockMemory);
  if (!LoadFileblock(*opened, names)) return FailOpen(opened);
  if (!AddToOpenList(opened)) {
    Fail(kOpenNoFileblockMemory);
    return FailOpen(opened);
  }
  fb = opened;
  ApplyDialogFile(fb, names);
}

void CloseFileblock(Fileblock& fb) { Close(fb, true); }

void CloseUnfinishedFileblock(Fileblock& fb) { Close(fb, false); }

void DeleteFileblock(std::string_view name) {
  const FileblockNames names = SplitFileblockName(name);
  ClearIsamStatus();
  IsamFile data;
  AssignIsamFile(data, ForceExtension(names.data, "DAT"));
  EraseIsamFile(data);
  if (!IsamStatus.Ok) return;
  EraseIfPresent(ForceExtension(names.index, "IX"));
  EraseIfPresent(ForceExtension(names.data, "DIA"));
  EraseIfPresent(ForceExtension(names.data, "JNL"));
}

void CloseAllFileblocks() {
  ClearIsamStatus();
  int16_t first_error = 0;
  for (OpenListEntry* e = open_list; e != nullptr;) {
    Fileblock fb = e->fb;
    e = e->next;  // the close takes this entry off the list
    if (fb->NetInfo == nullptr) CloseFileblock(fb);
    if (first_error == 0) first_error = IsamStatus.Error;
    ClearIsamStatus();
  }
  if (first_error != 0) Fail(first_error);
}

void MarkFileblockForRebuild(Fileblock fb) {
  if (IsOpenFileblock(fb)) fb->Damaged = true;
}

void LockFileblockForRead(Fileblock) { ClearIsamStatus(); }

void UnlockFileblockForRead(Fileblock) { ClearIsamStatus(); }

bool FileblockIsShared(Fileblock) {
  ClearIsamStatus();
  return false;
}

// ---- Engine start and exit ------------------------------------------------------

namespace {

// Every Fileblock still open when the program ends, however it ends through
// exit, is written back and closed.
void EngineExit() {
  ClearIsamStatus();  // the multi-user exit step, all that is left of it
  CloseAllFileblocks();
}

// Registered when the first Fileblock goes on the open list: the file layer
// and the PageStack have been set up by then, so they are torn down only
// after this has closed everything (atexit runs in reverse order of setup).
void StartEngine() {
  static const bool registered = std::atexit(EngineExit) == 0;
  (void)registered;
}

}  // namespace

}  // namespace isam
