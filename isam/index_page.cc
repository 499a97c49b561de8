// The index file's headers and pages (the layout is drawn in
// file_format.h): reading and writing them, and packing a page between its
// memory stride and its disk stride.
#include "isam/index_page.h"

#include <algorithm>
#include <climits>

#include "isam/damage.h"
#include "isam/data_file.h"
#include "isam/little_endian.h"
#include "isam/status.h"

namespace isam {
namespace {

void SetKeyField(uint8_t* field, std::string_view key) {
  key = key.substr(0, std::min<size_t>(key.size(), MaxKeyLen));
  field[0] = static_cast<uint8_t>(key.size());
  std::memcpy(field + 1, key.data(), key.size());
  std::memset(field + 1 + key.size(), 0, MaxKeyLen - key.size());
}

}  // namespace

void PageImage::SetKey(int i, std::string_view key) { SetKeyField(Item(i) + KeyAt, key); }
void PageImage::MoveItems(int to, int first, int last) {
  if (last < first) return;
  std::memmove(Item(to), Item(first), static_cast<size_t>(last - first + 1) * ItemStride);
}

int32_t PageItem::DataRef() const { return GetInt32(bytes + DataRefAt); }
int32_t PageItem::PageRef() const { return GetInt32(bytes + PageRefAt); }
void PageItem::SetPageRef(int32_t p) { PutInt32(bytes + PageRefAt, p); }
std::string_view PageItem::Key() const { return KeyOfField(bytes + KeyAt); }
PageItem PageItem::Make(int32_t data_ref, int32_t page_ref, std::string_view key) {
  PageItem item;
  PutInt32(item.bytes + DataRefAt, data_ref);
  PutInt32(item.bytes + PageRefAt, page_ref);
  SetKeyField(item.bytes + KeyAt, key);
  return item;
}
PageItem PageItem::From(const PageImage& page, int i) {
  PageItem item;
  std::memcpy(item.bytes, page.Item(i), ItemStride);
  return item;
}
void PageItem::StoreIn(PageImage& page, int i) const { std::memcpy(page.Item(i), bytes, ItemStride); }

namespace {

// Item count as far as the page can hold, whatever a damaged page says.
int StoredItems(const PageImage& page) { return std::clamp<int>(page.ItemCount(), 0, PageSize); }

}  // namespace

// Item 1 is at offset 6 in both forms, so only items 2 … ItemCount move.
void Pack(PageImage& page, int key_len) {
  if (key_len == MaxKeyLen) return;
  const auto disk = static_cast<size_t>(DiskItemLen(key_len));
  const int n = StoredItems(page);
  for (int i = 2; i <= n; ++i) {
    std::memmove(page.bytes + PageHeaderLen + (i - 1) * disk, page.Item(i), disk);
  }
}

void Unpack(PageImage& page, int key_len) {
  if (key_len == MaxKeyLen) return;
  const auto disk = static_cast<size_t>(DiskItemLen(key_len));
  const int n = StoredItems(page);
  for (int i = n; i >= 2; --i) {
    std::memmove(page.Item(i), page.bytes + PageHeaderLen + (i - 1) * disk, disk);
  }
}

// PageLen = 6 + 62 × (KeyLen + 9) for exactly one KeyLen of 1 … 55.
int KeyLenFromPageLen(int32_t page_len) {
  const int64_t items = int64_t{page_len} - PageHeaderLen;
  if (items <= 0 || items % PageSize != 0) return 0;
  const int64_t key_len = items / PageSize - 9;
  return key_len >= 1 && key_len <= MaxKeyLen ? static_cast<int>(key_len) : 0;
}

namespace {

void ReadIndexHeader(FileblockDescriptor& fb, int k) {
  uint8_t h[kIndexHeaderLen];
  KeyDescriptor& d = fb.Key(k);
  ReadIsamBlock(fb.IndexFile, d.SectionOffset, kIndexHeaderLen, h);
  if (!IsamStatus.Ok) return;
  d.FirstFree = GetInt32(h + kFirstFreeAt);
  d.NumberFree = GetInt32(h + kNumberFreeAt);
  d.NumPages() = GetInt32(h + kNumPagesAt);
  d.PageLen() = GetInt32(h + kPageLenAt);
  d.Root = GetInt32(h + kRootAt);
  d.AllowDup = h[kAllowDupAt] != 0;
  d.NumKeys = GetInt32(h + kNumKeysAt);
}

void WriteIndexHeader(FileblockDescriptor& fb, int k) {
  uint8_t h[kIndexHeaderLen] = {};
  KeyDescriptor& d = fb.Key(k);
  PutInt32(h + kFirstFreeAt, d.FirstFree);
  PutInt32(h + kNumberFreeAt, d.NumberFree);
  PutInt32(h + kNumPagesAt, d.NumPages());
  PutInt32(h + kPageLenAt, d.PageLen());
  PutInt32(h + kRootAt, d.Root);
  h[kAllowDupAt] = d.AllowDup ? 1 : 0;
  PutInt32(h + kNumKeysAt, d.NumKeys);
  WriteIsamBlock(fb.IndexFile, d.SectionOffset, kIndexHeaderLen, h);
}

// The part of an index record that a full disk let through is cut off
// again, so that the file ends with its last whole record, as the data
// file does; cutting needs no space. The growth's failure stays reported.
void CutAfterLastIndexRecord(FileblockDescriptor& fb) {
  const IsamStatusRecord failure = IsamStatus;
  ClearIsamStatus();
  SeekIsamFile(fb.IndexFile, (int64_t{fb.IndexRecsAllocated} + 1) * fb.IndexRecLen);
  if (IsamStatus.Ok) WriteIsamFile(fb.IndexFile, nullptr, 0);
  IsamStatus = failure;
}

// A new page number beyond the records present grows the file by one whole
// index record, for all indexes at once.
void GrowForPage(FileblockDescriptor& fb, int k, int32_t page) {
  if (page <= fb.IndexRecsAllocated) return;
  const int64_t record = int64_t{fb.IndexRecsAllocated} + 1;
  if (Succeeds([&] { ExtendIsamFile(fb.IndexFile, record * fb.IndexRecLen, fb.IndexRecLen); })) {
    fb.IndexRecsAllocated += 1;
  } else {
    fb.Key(k).NumPages() -= 1;
    CutAfterLastIndexRecord(fb);
  }
}

void NewPageSlot(FileblockDescriptor& fb, int k, int32_t& page) {
  KeyDescriptor& d = fb.Key(k);
  d.HeaderModified = true;
  if (d.FirstFree != -1) {
    if (!FreeHeadIsSound(d, d.NumPages())) return IndexDamaged(fb);
    page = d.FirstFree;
    if (!TakeFreeSlot(fb.IndexFile, PagePosition(fb, k, page), d, d.NumPages())) {
      IndexDamaged(fb);
    }
    return;
  }
  // Page numbers are 32-bit: a header that has used the last one was not
  // written by this engine.
  if (d.NumPages() == INT32_MAX) return IndexDamaged(fb);
  d.LastSlotWasReused = false;
  d.NumPages() += 1;
  page = d.NumPages();
  GrowForPage(fb, k, page);
}

void FreePageSlot(FileblockDescriptor& fb, int32_t page, int k) {
  ReleaseSlot(fb.IndexFile, PagePosition(fb, k, page), fb.Key(k), page);
}

}  // namespace

void ReadHeader(FileblockDescriptor& fb, int k, uint8_t& in_use) {
  ClearIsamStatus();
  if (k == 0) return ReadDataHeader(fb, in_use);
  ReadIndexHeader(fb, k);
}

void WriteHeader(FileblockDescriptor& fb, int k, uint8_t in_use) {
  ClearIsamStatus();
  if (k == 0) return WriteDataHeader(fb, in_use);
  WriteIndexHeader(fb, k);
}

bool ReservePageSlots(FileblockDescriptor& fb, int k, int32_t count) {
  KeyDescriptor& d = fb.Key(k);
  const int64_t at_hand = int64_t{d.NumberFree} + fb.IndexRecsAllocated - d.NumPages();
  if (at_hand >= count) return true;
  const int64_t more = count - at_hand;
  if (int64_t{fb.IndexRecsAllocated} + more > INT32_MAX) return true;  // NewSlot refuses them
  const int64_t first = int64_t{fb.IndexRecsAllocated} + 1;
  if (!Succeeds([&] { ExtendIsamFile(fb.IndexFile, first * fb.IndexRecLen, more * fb.IndexRecLen); })) {
    CutAfterLastIndexRecord(fb);
    return false;
  }
  fb.IndexRecsAllocated += static_cast<int32_t>(more);
  return true;
}

int32_t IndexRecsInUse(FileblockDescriptor& fb) {
  int32_t used = 0;
  for (int k = 1; k <= fb.KeyCount; ++k) used = std::max(used, fb.Key(k).NumPages());
  return used;
}

void NewSlot(FileblockDescriptor& fb, int k, int32_t& slot) {
  if (k == 0) return NewRecordSlot(fb, slot);
  NewPageSlot(fb, k, slot);
}

void FreeSlot(FileblockDescriptor& fb, int32_t slot, int k) {
  if (k == 0) return FreeRecordSlot(fb, slot);
  FreePageSlot(fb, slot, k);
}

}  // namespace isam
