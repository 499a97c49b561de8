// Index pages in memory and the header/slot operations of both files.
// Internal to the engine. The byte layouts are drawn in file_format.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "isam/descriptors.h"
#include "isam/file_format.h"
#include "isam/little_endian.h"

namespace isam {

// A page in memory form: ItemCount (2), Leftmost (4), then 62 items at a
// fixed stride of 64 bytes (DataRef 4, PageRef 4, key field 56), then 8
// spare bytes: 4000 bytes; the engine allocates 4001 per buffer.
inline constexpr int ItemStride = 64;
inline constexpr int PageBufferLen = 4001;
inline constexpr int KeyFieldLen = MaxKeyLen + 1;

// The key of a key field, never longer than the field holds even when a
// damaged file says otherwise.
inline std::string_view KeyOfField(const uint8_t* field) {
  const size_t len = field[0] < MaxKeyLen ? field[0] : MaxKeyLen;
  return {reinterpret_cast<const char*>(field + 1), len};
}

// Typed access to a page image; items are numbered 1 … 62. All values are
// read and written as little-endian bytes.
struct PageImage {
  uint8_t bytes[PageBufferLen] = {};

  // Inline: the tree's searches read these on every step.
  int16_t ItemCount() const { return GetInt16(bytes + ItemCountAt); }
  void SetItemCount(int n) { PutInt16(bytes + ItemCountAt, static_cast<int16_t>(n)); }
  int32_t Leftmost() const { return GetInt32(bytes + LeftmostAt); }
  void SetLeftmost(int32_t page) { PutInt32(bytes + LeftmostAt, page); }

  uint8_t* Item(int i) { return bytes + PageHeaderLen + (i - 1) * ItemStride; }
  const uint8_t* Item(int i) const { return bytes + PageHeaderLen + (i - 1) * ItemStride; }
  int32_t DataRef(int i) const { return GetInt32(Item(i) + DataRefAt); }
  void SetDataRef(int i, int32_t r) { PutInt32(Item(i) + DataRefAt, r); }
  int32_t PageRef(int i) const { return GetInt32(Item(i) + PageRefAt); }
  void SetPageRef(int i, int32_t p) { PutInt32(Item(i) + PageRefAt, p); }
  // The key of item i (its length byte and characters).
  std::string_view Key(int i) const { return KeyOfField(Item(i) + KeyAt); }
  // The length byte of item i's key as stored, which a damaged page may
  // give beyond the key field.
  uint8_t KeyLength(int i) const { return Item(i)[KeyAt]; }
  // Stores key (at most 55 characters), zeroing the rest of the field.
  void SetKey(int i, std::string_view key);
  // Child below the first `smaller` items: Leftmost for 0, else that
  // item's PageRef.
  int32_t Child(int smaller) const { return smaller == 0 ? Leftmost() : PageRef(smaller); }
  // Whole-item copies and moves within and between pages.
  void CopyItem(int to, const PageImage& from, int i) { std::memcpy(Item(to), from.Item(i), ItemStride); }
  // Moves items first … last to start at `to` (ranges may overlap).
  void MoveItems(int to, int first, int last);
};

// One item held outside a page (the item being inserted, a separator).
struct PageItem {
  uint8_t bytes[ItemStride] = {};
  int32_t DataRef() const;
  int32_t PageRef() const;
  void SetPageRef(int32_t p);
  std::string_view Key() const;
  static PageItem Make(int32_t data_ref, int32_t page_ref, std::string_view key);
  static PageItem From(const PageImage& page, int i);
  void StoreIn(PageImage& page, int i) const;
};

// Converts items between the memory stride (64) and the disk stride
// (KeyLen + 9), in place.
void Pack(PageImage& page, int key_len);
void Unpack(PageImage& page, int key_len);
// The KeyLen whose PageLen this is, or 0 when none (the open then fails
// with 10120).
int KeyLenFromPageLen(int32_t page_len);

// Position of page p of index k in the index file.
inline int64_t PagePosition(const FileblockDescriptor& fb, int k, int32_t p) {
  return static_cast<int64_t>(p) * fb.IndexRecLen + fb.Keys[static_cast<size_t>(k)]->SectionOffset;
}

// Header of the data file (k = 0: returns the InUse byte and sets KeyCount)
// or of index k.
void ReadHeader(FileblockDescriptor& fb, int k, uint8_t& in_use);
void WriteHeader(FileblockDescriptor& fb, int k, uint8_t in_use);

// Slots: records of the data file (k = 0) or pages of index k.
void MarkInUse(FileblockDescriptor& fb);
void NewSlot(FileblockDescriptor& fb, int k, int32_t& slot);
void FreeSlot(FileblockDescriptor& fb, int32_t slot, int k);
// Makes sure that the next `count` NewSlot calls of index k need no new
// space: the index file is grown ahead by the index records the free chain
// and the records present leave short. False, with the failure in
// IsamStatus and nothing changed, when it cannot grow.
bool ReservePageSlots(FileblockDescriptor& fb, int k, int32_t count);
// The index records that hold a page of some index (after record 0): the
// length the index file needs, whatever was grown ahead.
int32_t IndexRecsInUse(FileblockDescriptor& fb);

}  // namespace isam
