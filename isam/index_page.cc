#include "isam/index_page.h"

#include "isam/status.h"

namespace isam {

int16_t PageImage::ItemCount() const { return 0; }
void PageImage::SetItemCount(int) {}
int32_t PageImage::Leftmost() const { return 0; }
void PageImage::SetLeftmost(int32_t) {}
int32_t PageImage::DataRef(int) const { return 0; }
void PageImage::SetDataRef(int, int32_t) {}
int32_t PageImage::PageRef(int) const { return 0; }
void PageImage::SetPageRef(int, int32_t) {}
std::string_view PageImage::Key(int) const { return {}; }
void PageImage::SetKey(int, std::string_view) {}
void PageImage::MoveItems(int, int, int) {}

int32_t PageItem::DataRef() const { return 0; }
int32_t PageItem::PageRef() const { return 0; }
void PageItem::SetPageRef(int32_t) {}
std::string_view PageItem::Key() const { return {}; }
PageItem PageItem::Make(int32_t, int32_t, std::string_view) { return {}; }
PageItem PageItem::From(const PageImage&, int) { return {}; }
void PageItem::StoreIn(PageImage&, int) const {}

void Pack(PageImage&, int) {}
void Unpack(PageImage&, int) {}
int KeyLenFromPageLen(int32_t) { return 0; }

void ReadHeader(FileblockDescriptor&, int, uint8_t& in_use) { in_use = 0; Fail(10070); }
void WriteHeader(FileblockDescriptor&, int, uint8_t) { Fail(10075); }
void NewSlot(FileblockDescriptor&, int, int32_t&) { Fail(10075); }
void FreeSlot(FileblockDescriptor&, int32_t, int) { Fail(10075); }

}  // namespace isam
