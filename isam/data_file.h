// The data file's own operations below the record store. Internal to the
// engine; the layout is drawn in file_format.h.
#pragma once

#include <cstdint>

#include "isam/descriptors.h"
#include "isam/file_format.h"
#include "isam/little_endian.h"
#include "isam/status.h"

namespace isam {

// Position of record n of the data file.
inline int64_t RecordPosition(FileblockDescriptor& fb, int32_t n) { return static_cast<int64_t>(n) * fb.Key(0).RecLen; }

// The free chains of both files. A released slot holds the next released
// one (or -1) in its first four bytes, at `position`; the chain's head and
// length are FirstFree and NumberFree of its descriptor. Last in, first out.
// Takes the head off the chain (slot = d.FirstFree, one of the slots
// 1 … highest) by reading its link. False, with nothing changed and no
// error set, when the link cannot follow the head: the chain is damaged.
bool TakeFreeSlot(IsamFile& file, int64_t position, KeyDescriptor& d, int32_t highest);
// Puts slot at the head of the chain by writing the old head into it.
void ReleaseSlot(IsamFile& file, int64_t position, KeyDescriptor& d, int32_t slot);
// The same, with the link written by `write_link(const uint8_t link[4])`.
template <class WriteLink>
void ReleaseSlotWith(KeyDescriptor& d, int32_t slot, WriteLink write_link);

// The k = 0 sides of ReadHeader, WriteHeader, NewSlot and FreeSlot.
void ReadDataHeader(FileblockDescriptor& fb, uint8_t& in_use);
void WriteDataHeader(FileblockDescriptor& fb, uint8_t in_use);
void NewRecordSlot(FileblockDescriptor& fb, int32_t& slot);
void FreeRecordSlot(FileblockDescriptor& fb, int32_t slot);

template <class WriteLink>
void ReleaseSlotWith(KeyDescriptor& d, int32_t slot, WriteLink write_link) {
  d.HeaderModified = true;
  uint8_t link[4];
  PutInt32(link, d.FirstFree);
  if (!Succeeds([&] { write_link(link); })) return;
  d.FirstFree = slot;
  d.NumberFree += 1;
}

}  // namespace isam
