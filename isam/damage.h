// Damage found in a Fileblock's files: what the engine refuses to act on.
// Internal to the engine.
//
// The engine checks what it reads before it acts on it: header values, the
// free chains, and every index page read from the file. What fails a check
// fails the operation before anything more is changed, and marks the
// Fileblock damaged: its close then leaves the InUse byte set, so that the
// next open calls for the rebuild that makes a sound database again.
#pragma once

#include <cstdint>

#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/index_page.h"

namespace isam {

// Ok false with 10010 (10430), and fb marked damaged.
void IndexDamaged(FileblockDescriptor& fb);
void DataDamaged(FileblockDescriptor& fb);

// Header values a Fileblock can have: no negative count, no more free
// slots than slots, a free chain that starts at one of the slots exactly
// when it is counted, a root among the pages, and at least the record
// length of a header.
bool DataHeaderIsSound(const KeyDescriptor& d);
bool IndexHeaderIsSound(KeyDescriptor& d);

// A page read from an index can be part of its tree: 0 … 62 items, keys
// no longer than its KeyLen, and child references among its pages, either
// all 0 (a leaf) or none.
bool PageIsSound(const PageImage& page, const KeyDescriptor& index);

// Whether the head of a free chain (of slots 1 … highest) can be taken:
// it is one of the slots and the chain is counted.
bool FreeHeadIsSound(const KeyDescriptor& d, int32_t highest);
// Whether link, read from the head, can follow it: the end of the chain
// exactly when the head was the last slot counted, else another slot.
bool FreeLinkIsSound(const KeyDescriptor& d, int32_t highest, int32_t link);

}  // namespace isam
