/*
 * Walks the PageStack's ring from its least recently used buffer and returns the first fault found
 * as text, changing nothing.
 */
#include "isam/tests/common/page_stack_check.h"

#include "isam/page_stack.h"

namespace isam::test {

std::string PageStackFault(bool all_free) {
  const int count = PageCount();
  PageBuffer* const head = LeastRecentlyUsed();
  // Returns before the walk, which would otherwise follow a null head.
  if (count == 0) return head == nullptr ? "" : "a head without buffers";
  PageBuffer* b = head;
  for (int i = 0; i < count; ++i, b = b->Next()) {
    const std::string at = "buffer " + std::to_string(i) + " from the head";
    if (b->Next()->Prev() != b) {
      return at + ": the ring is broken";
    }
    if (b->Owner == nullptr && b->Dirty) return at + ": free but dirty";
    if (all_free && b->Owner != nullptr) return at + ": still holds a page";
  }
  // PageCount steps round a ring of that size end at the head again.
  return b == head ? "" : "the ring does not hold PageCount buffers";
}

}  // namespace isam::test
