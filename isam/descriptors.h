// In-memory descriptors of an open Fileblock. Internal to the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "isam/file_layer.h"
#include "isam/isam.h"

namespace isam {

// One level of an index's current position: a page and an item on it
// (0 is the place before item 1).
struct PathEntry {
  int32_t page = 0;
  uint8_t index = 0;
};

// Entry 0 describes the data file, entries 1 … KeyCount the indexes.
struct KeyDescriptor {
  int32_t NumKeys = 0;     // indexes only
  int32_t FirstFree = -1;  // head of the free chain
  int32_t NumberFree = 0;  // length of the free chain
  int32_t NumRec = 0;      // entry 0: highest record number handed out
                           // indexes: NumPages, the highest page number used
  int32_t RecLen = 0;      // entry 0: record length; indexes: PageLen
  int32_t Root = 0;        // indexes only; 0 when empty
  bool AllowDup = false;   // indexes only
  bool HeaderModified = false;
  bool LastSlotWasReused = false;
  bool SeqSearch = false;
  bool PosValid = false;
  uint8_t KeyLen = 0;             // indexes only, 1 … 55
  int32_t SectionOffset = 0;      // the index's section in each index record
  PathEntry Path[MaxHeight + 1];  // Path[1] is the root level
  uint8_t Depth = 0;              // 0 is the reset position

  // The index-side names of the shared fields.
  int32_t& NumPages() { return NumRec; }
  int32_t& PageLen() { return RecLen; }
  int32_t NumPages() const { return NumRec; }
  int32_t PageLen() const { return RecLen; }
};

struct FileblockDescriptor {
  IsamFile DataFile;
  IsamFile IndexFile;
  IsamFile DialogFile;
  IsamFile JournalFile;  // open from the make or open to the close
  int8_t KeyCount = 0;
  int32_t IndexRecLen = 0;
  int32_t IndexRecsAllocated = 0;                    // index records present after record 0
  std::vector<std::unique_ptr<KeyDescriptor>> Keys;  // KeyCount + 1 entries
  bool InUseWritten = false;
  // Damage was found in its files while open: the close leaves the InUse
  // byte set, so that the next open calls for a rebuild.
  bool Damaged = false;
  void* NetInfo = nullptr;  // always empty in this program

  KeyDescriptor& Key(int k) { return *Keys[static_cast<size_t>(k)]; }
};

// True when fb is on the open list.
bool IsOpenFileblock(const FileblockDescriptor* fb);

// Closes as CloseFileblock does, but leaves the data file marked in use
// (InUse 1), so that the next open asks for a rebuild: for a Fileblock whose
// indexes do not yet hold all its records.
void CloseUnfinishedFileblock(FileblockDescriptor*& fb);

}  // namespace isam
