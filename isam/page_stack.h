// The PageStack: the engine-wide least-recently-used cache of index pages.
// Internal to the engine (InitPageStack is public, in isam.h).
//
// Buffer references are not pinned: one stays valid only while fewer than
// PageCount other pages have been fetched after it. Tree code fetches a
// page again by number after any step that may have fetched many others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "isam/descriptors.h"
#include "isam/index_page.h"

namespace isam {

// Buffers lie in one array of zero-filled memory committed on first touch;
// all-zero bytes are a free buffer. The ring links live apart from the
// buffers (with the lookup table), so that finding a page and moving it to
// the most recent end touch a few compact bytes, not four scattered pages.
//
// Each buffer fills one 4 KB memory page: its bookkeeping, then the image,
// placed so that every item is one cache line (item 1 begins a line). A
// search then misses one line per item it compares, and one page in the
// TLB per page it visits.
inline constexpr size_t BufferAlign = 4096;
inline constexpr size_t CacheLine = 64;
struct alignas(BufferAlign) PageBuffer {
  FileblockDescriptor* Owner = nullptr;  // none marks a free buffer
  int32_t PageNumber = 0;
  bool Dirty = false;
  uint8_t KeyNumber = 0;
  // Up to the image (the assertions below keep its place exact).
  uint8_t Unused[CacheLine - PageHeaderLen - (sizeof(void*) + sizeof(int32_t) + 2)] = {};
  PageImage Page;

  // The neighbours in the ring: towards more and less recent use.
  PageBuffer* Next();
  PageBuffer* Prev();
};
static_assert(offsetof(PageBuffer, Page) + PageHeaderLen == CacheLine);
static_assert(sizeof(PageBuffer) == BufferAlign);

// Number of buffers in the PageStack (0 before InitPageStack).
int PageCount();
// Releases the PageStack (tests and the benchmark only: the program keeps
// it to the end).
void ReleasePageStack();

// What a page read from the file must pass before it is served (a tree
// page's checks, for the tree code).
using PageCheck = bool (*)(const PageImage& page, const KeyDescriptor& index);

// A page read from the file that fails read_check is not served: the
// buffer stays free, and the Fileblock is marked damaged (Ok false, 10010).
PageBuffer* GetPage(FileblockDescriptor& fb, int32_t page, int k, PageCheck read_check = nullptr);
PageBuffer* NewPage(FileblockDescriptor& fb, int k, int32_t& page);
inline void MarkDirty(PageBuffer* b) { b->Dirty = true; }
void ReturnPage(PageBuffer* b);
void WritePage(PageBuffer* b, bool keep_packed);
void FlushFileblockPages(FileblockDescriptor& fb, bool detach);
void DiscardFileblockPages(FileblockDescriptor& fb);
// Whether a buffer holds page `page` of index k of fb.
bool IsCached(const FileblockDescriptor& fb, int k, int32_t page);
// The buffer holding that page, or nullptr, leaving the ring's order as it
// is; its ring link is asked into the caches for the GetPage to come.
const PageBuffer* PeekPage(const FileblockDescriptor& fb, int k, int32_t page);
// Asks the caches for the place where PeekPage will look that page up.
void PrefetchPageSlot(const FileblockDescriptor& fb, int k, int32_t page);
// The least recently used buffer, the next victim.
PageBuffer* LeastRecentlyUsed();
// Gives up the next victim for a page that is not to stay cached (the
// dialog replay's logged pages): a dirty one is written back first, nullptr
// when that fails; otherwise it is returned free and stays in front.
PageBuffer* TakeLeastRecentlyUsed();

}  // namespace isam
