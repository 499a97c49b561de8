// The keyed-record engine. A Fileblock is a data file of fixed-length
// records (record 0 is a header) plus one index file holding up to 100
// B-tree indexes, whose pages are cached in one engine-wide PageStack.
// Every operation reports its outcome in IsamStatus instead of a result:
// test IsamStatus.Ok after each call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace isam {

// ---- Status (isam/status.cc) ----------------------------------------------

struct IsamStatusRecord {
  bool Ok = true;
  int16_t Error = 0;
  uint16_t DosError = 0;    // meaningful only while Error is 10140
  uint8_t DosFunction = 0;  // meaningful only while Error is 10140
};
extern IsamStatusRecord IsamStatus;

void ClearIsamStatus();
// The class (0, 1, 2, 3, 4 or 99) of the current IsamStatus.Error.
int16_t IsamErrorClass();
// The engine's text for an error number; empty for a number not in the table.
std::string_view IsamErrorMessage(int16_t error);

// ---- Constants ------------------------------------------------------------

inline constexpr int PageSize = 62;   // most items on a page
inline constexpr int Order = 31;      // fewest items on a non-root page
inline constexpr int MaxKeyLen = 55;  // longest KeyLen
inline constexpr int MaxHeight = 8;   // deepest tree the engine walks
inline constexpr int MaxKeys = 100;   // most indexes in one Fileblock

// ---- Fileblocks (isam/fileblock.cc) ---------------------------------------

struct FileblockDescriptor;
// A Fileblock variable: refers to an open Fileblock, or is empty (nullptr).
using Fileblock = FileblockDescriptor*;

// One entry of a key list: the longest key of the index and whether equal
// keys may be stored. Entries 1 … KeyCount are used (index 0 is unused).
struct KeyListEntry {
  uint8_t KeyLen = 0;
  uint8_t AllowDup = 0;
};
using KeyList = std::array<KeyListEntry, MaxKeys + 1>;

void MakeFileblock(Fileblock& fb, std::string_view name, int32_t rec_len, int16_t key_count, const KeyList& keys);
void OpenFileblock(Fileblock& fb, std::string_view name);
void CloseFileblock(Fileblock& fb);
void DeleteFileblock(std::string_view name);
void CloseAllFileblocks();
// Marks an open Fileblock whose files its caller could not keep in step
// (an undo that failed): its close leaves the InUse byte set, so that the
// next open calls for the rebuild (10010).
void MarkFileblockForRebuild(Fileblock fb);

struct FileblockNames {
  std::string data;
  std::string index;
};
FileblockNames SplitFileblockName(std::string_view name);
std::string ForceExtension(std::string_view name, std::string_view ext);

// The multi-user entry points; this program never shares a Fileblock, so
// they only clear the status.
void LockFileblockForRead(Fileblock fb);
void UnlockFileblockForRead(Fileblock fb);
bool FileblockIsShared(Fileblock fb);

// ---- Records (isam/data_file.cc) ------------------------------------------
// Records are RecLen bytes passed by address.

void AddRec(Fileblock fb, int32_t& rec_num, const void* rec);
void GetRec(Fileblock fb, int32_t rec_num, void* rec);
void PutRec(Fileblock fb, int32_t rec_num, const void* rec);
void DeleteRec(Fileblock fb, int32_t rec_num);
int32_t UsedRecCount(Fileblock fb);
// The record length of an open Fileblock, as its data header gives it.
// Callers check it against their record buffers before reading.
int32_t RecordLength(Fileblock fb);

// ---- Keys (isam/key_search.cc, isam/key_update.cc) ------------------------
// Keys are counted strings of at most 55 characters, compared byte by byte.
// Input keys longer than 55 characters are cut to 55. Output keys receive
// the stored key.

void AddKey(Fileblock fb, int k, int32_t rec_num, std::string_view key);
void DeleteKey(Fileblock fb, int k, int32_t rec_num, std::string_view key);

void FindKey(Fileblock fb, int k, int32_t& rec_num, std::string& key, int16_t direction);
void SearchKey(Fileblock fb, int k, int32_t& rec_num, std::string& key);
void NextKey(Fileblock fb, int k, int32_t& rec_num, std::string& key);
void PrevKey(Fileblock fb, int k, int32_t& rec_num, std::string& key);
void ClearKey(Fileblock fb, int k);
void EnableSeqSearch(Fileblock fb, int k);
void DisableSeqSearch(Fileblock fb, int k);
void SeqSearchEnabled(Fileblock fb, int k, bool& enabled);
void ApproxKeyPos(Fileblock fb, int k, uint16_t& position, uint16_t scale, std::string_view key, int32_t rec_num);
void ApproxKeyAt(Fileblock fb, int k, uint16_t position, uint16_t scale, std::string& key, int32_t& rec_num);

// An entry that a key operation is about to look for in index k.
struct KeyToPrefetch {
  int k = 0;
  int32_t rec_num = 0;
  std::string_view key;
};
// Asks the memory caches for the index pages that operations on these
// entries will visit, as far as the PageStack holds them, descending all the
// indexes side by side so that their misses overlap. Changes nothing: no
// status, no position, no page's place in the PageStack, no file. Where it
// found each entry on the way down is kept for the AddKey or DeleteKey of
// that entry to come, which checks it before taking it.
void PrefetchKeys(Fileblock fb, std::span<const KeyToPrefetch> entries);

// ---- PageStack (isam/page_stack.cc) ---------------------------------------

// Takes page buffers out of free memory while `keep` bytes stay free;
// returns their count. Fewer than MaxHeight buffers: Ok false, 10000.
uint32_t InitPageStack(uint32_t keep);

// ---- Imports (isam/import_mark.cc) ----------------------------------------
// Records added as one import reach the database together or not at all.

// Before the first record of an import of at most `most_added` records:
// marks the import under way (the file <data name>.IMP). Nothing is
// changed when it fails.
void BeginImport(Fileblock fb, int32_t most_added);
// Once every record of the import is written: its records are the
// database's from now on, whatever stops the process after.
void CommitImport(Fileblock fb);
// On a closed Fileblock, before it is opened: when an import was cut short
// (begun and not committed), its records are taken out again, the data
// file left as it was before it and marked in use, so that the open calls
// for the rebuild of the indexes. True when one was undone, with the count
// of its live records taken out; false, also when there was none, with a
// failure in IsamStatus.
bool UndoCutShortImport(std::string_view name, int32_t& taken_out);

// ---- Rebuild (isam/rebuild.cc) --------------------------------------------

// Builds key k of a record (RecLen bytes); the result is cut to 55.
using KeyBuilder = std::string (*)(const void* rec, int k);

// What lies under the save name of a closed Fileblock: nothing; the old
// data of a rebuild that stopped before it finished, which the next
// rebuild takes; or a file no rebuild of this Fileblock left, which no
// rebuild takes or replaces (the rebuild then fails with 10410 and
// changes nothing). Reads only; leaves the status clear.
enum class SaveFile { None, UnfinishedRebuild, Foreign };
SaveFile FindSaveFile(std::string_view name, int32_t rec_len);

// Whether the data file of a closed Fileblock is record data of this
// length that a rebuild takes whole: a header of that length (or one never
// written), every record live or linked to another. Leaves the status
// clear.
bool DataFileIsSound(std::string_view name, int32_t rec_len);

// Packs a closed Fileblock and rebuilds its indexes from the data alone.
void RebuildFileblock(std::string_view name, int32_t rec_len, int16_t key_count, const KeyList& keys,
                      KeyBuilder build_key);

// ---- Bulk load (isam/bulk_keys.cc) ----------------------------------------
// An open Fileblock that has never held a record or an index page is filled
// faster than record by record: records appended in large batches, each
// index's keys sorted and its tree built bottom-up, every page but the
// root holding Order … PageSize items. Run it between BeginImport and
// CommitImport, so that a kill leaves nothing of it.

// True when fb holds no record, no free slot and no index page.
bool CanBulkLoad(Fileblock fb);

class BulkLoad {
 public:
  // fb must be one that CanBulkLoad takes.
  explicit BulkLoad(Fileblock fb);
  ~BulkLoad();
  BulkLoad(const BulkLoad&) = delete;
  BulkLoad& operator=(const BulkLoad&) = delete;

  // Appends a record (RecLen bytes) with its keys 1 … KeyCount (each cut
  // to its index's KeyLen); rec_num is the number it will have.
  void Append(const void* rec, const std::string_view* keys, int32_t& rec_num);
  // Writes the last batch and builds every index.
  void Finish();
  // Takes out every record and key it put in: the Fileblock is empty again.
  void Cancel();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace isam
