// The PageStack: the engine-wide least-recently-used cache of index pages.
// Internal to the engine (InitPageStack is public, in isam.h).
//
// Buffer references are not pinned: one stays valid only while fewer than
// PageCount other pages have been fetched after it. Tree code fetches a
// page again by number after any step that may have fetched many others.
#pragma once

#include <cstdint>

#include "isam/descriptors.h"
#include "isam/index_page.h"

namespace isam {

struct PageBuffer {
  PageImage Page;
  FileblockDescriptor* Owner = nullptr;  // none marks a free buffer
  int32_t PageNumber = 0;
  bool Dirty = false;
  bool Logged = false;  // save mode only; always false
  uint8_t KeyNumber = 0;
  PageBuffer* Prev = nullptr;
  PageBuffer* Next = nullptr;
};

// Number of buffers in the PageStack (0 before InitPageStack).
int PageCount();
// Releases the PageStack (tests only: the program keeps it to the end).
void ReleasePageStack();

PageBuffer* GetPage(FileblockDescriptor& fb, int32_t page, int k);
PageBuffer* NewPage(FileblockDescriptor& fb, int k, int32_t& page);
inline void MarkDirty(PageBuffer* b) { b->Dirty = true; }
void ReturnPage(PageBuffer* b);
void WritePage(PageBuffer* b, bool keep_packed);
void FlushFileblockPages(FileblockDescriptor& fb, bool detach);
void DiscardFileblockPages(FileblockDescriptor& fb);
// The least recently used buffer, the next victim.
PageBuffer* LeastRecentlyUsed();
// Gives up the next victim for a page that is not to stay cached (the
// dialog replay's logged pages): a dirty one is written back first, nullptr
// when that fails; otherwise it is returned free and stays in front.
PageBuffer* TakeLeastRecentlyUsed();

}  // namespace isam
