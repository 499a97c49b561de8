#include "isam/page_stack.h"

#include "isam/status.h"

namespace isam {

uint16_t InitPageStack(uint32_t) { ClearIsamStatus(); Fail(10000); return 0; }
int PageCount() { return 0; }
void ReleasePageStack() {}
PageBuffer* GetPage(FileblockDescriptor&, int32_t, int) { ClearIsamStatus(); Fail(10070); return nullptr; }
PageBuffer* NewPage(FileblockDescriptor&, int, int32_t&) { ClearIsamStatus(); Fail(10075); return nullptr; }
void ReturnPage(PageBuffer*) {}
void WritePage(PageBuffer*, bool) {}
void FlushFileblockPages(FileblockDescriptor&, bool) { ClearIsamStatus(); }
void DiscardFileblockPages(FileblockDescriptor&) {}
PageBuffer* LeastRecentlyUsed() { return nullptr; }

}  // namespace isam
