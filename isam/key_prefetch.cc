// PrefetchKeys: the descent of several indexes at once, through the pages
// the PageStack already holds, touching only what a search reads. A key
// operation's time at a million entries is mostly the wait for pages that
// have left the processor's caches, each wait depending on the one before
// (lookup slot, page header, items). Taken a level at a time over all the
// indexes, those waits overlap each other and whatever the caller does next.
#include <algorithm>

#include "isam/key_search.h"
#include "isam/page_stack.h"

namespace isam {
namespace {

// Indexes descended side by side; more entries are taken in groups.
constexpr size_t GroupSize = 8;

// The hints of the last PrefetchKeys, one per entry it descended; entries
// beyond these leave none.
constexpr size_t MostHints = 2 * GroupSize;
PathHint hints[MostHints];
size_t hint_count = 0;

// One index's descent: the page it reads next (its lines asked for), or
// the number of the child it goes to.
struct Descent {
  const KeyDescriptor* kd = nullptr;
  const KeyToPrefetch* entry = nullptr;
  const PageBuffer* next = nullptr;
  int32_t child = 0;
  PathHint* hint = nullptr;
};

// Looks the descent's page up and asks for its header.
const PageBuffer* Ask(const FileblockDescriptor& fb, const Descent& d) {
  const PageBuffer* b = PeekPage(fb, d.entry->k, d.child);
  if (b == nullptr) return nullptr;
  __builtin_prefetch(b->Page.bytes + PageHeaderLen - 1);
  return b;
}

// Reads the header of the descent's page and asks for its items; false
// for a leaf, whose items are all the descent asks for, or for a page that
// no sound tree holds. A root that is not a leaf is read by every key
// operation and stays in the caches: asking for its items would only cost
// instructions.
bool AskItems(const Descent& d, int level) {
  const PageImage& page = d.next->Page;
  const int count = page.ItemCount();
  if (count < 1 || count > PageSize) return false;
  const bool leaf = page.Leftmost() == 0;
  if (level > 0 || leaf) PrefetchItems(page, count);
  if (leaf && d.hint != nullptr) d.hint->asked_leaf = d.child;
  return !leaf;
}

// Searches the descent's inner page at `level` and finds the child the
// entry lies below: 0 for a hit, or a child that no sound tree holds. The
// position goes into the hint.
int32_t ChildToVisit(const Descent& d, int level) {
  const PageImage& page = d.next->Page;
  const PageSearch hit = SearchAskedPage(page, CutKey(d.entry->key), d.entry->rec_num, d.kd->AllowDup);
  if (d.hint != nullptr) {
    d.hint->page[level] = d.child;
    d.hint->at[level] = hit;
    d.hint->levels = level + 1;
  }
  if (hit.found) return 0;
  const int32_t child = page.Child(hit.smaller);
  return child >= 1 && child <= d.kd->NumRec ? child : 0;
}

// A fresh hint for the entry, with no positions yet; nullptr when the
// hints are all taken.
PathHint* NewHint(const FileblockDescriptor& fb, const KeyToPrefetch& e) {
  if (hint_count == MostHints) return nullptr;
  PathHint& hint = hints[hint_count++];
  const std::string_view key = CutKey(e.key);
  hint.fb = &fb;
  hint.k = e.k;
  hint.key_len = static_cast<uint8_t>(key.size());
  std::copy(key.begin(), key.end(), hint.key);
  hint.levels = 0;
  hint.asked_leaf = 0;
  return &hint;
}

void PrefetchGroup(const FileblockDescriptor& fb, std::span<const KeyToPrefetch> entries) {
  Descent descents[GroupSize];
  size_t n = 0;
  for (const KeyToPrefetch& e : entries) {
    if (e.k < 1 || e.k > fb.KeyCount) continue;
    const KeyDescriptor& kd = *fb.Keys[static_cast<size_t>(e.k)];
    descents[n] = Descent{&kd, &e, nullptr, kd.Root, NewHint(fb, e)};
    if (kd.Root >= 1 && kd.Root <= kd.NumPages()) ++n;
  }
  // A tree is at most MaxHeight deep; a damaged one that leads round in a
  // circle costs no more than that many levels. Each step is taken for
  // every descent before the next step of any, so that the waits of one
  // step overlap across the indexes.
  for (int level = 0; level < MaxHeight && n > 0; ++level) {
    size_t still = 0;
    for (size_t i = 0; i < n; ++i) {
      Descent& d = descents[i];
      d.next = Ask(fb, d);
      if (d.next != nullptr) descents[still++] = d;
    }
    n = still;
    still = 0;
    for (size_t i = 0; i < n; ++i) {
      if (AskItems(descents[i], level)) descents[still++] = descents[i];
    }
    n = still;
    still = 0;
    for (size_t i = 0; i < n; ++i) {
      Descent& d = descents[i];
      d.child = ChildToVisit(d, level);
      if (d.child == 0) continue;
      PrefetchPageSlot(fb, d.entry->k, d.child);
      descents[still++] = d;
    }
    n = still;
  }
}

}  // namespace

const PathHint* HintFor(const FileblockDescriptor& fb, int k, std::string_view s) {
  for (size_t i = 0; i < hint_count; ++i) {
    const PathHint& hint = hints[i];
    if (hint.fb == &fb && hint.k == k && std::string_view(hint.key, hint.key_len) == s) return &hint;
  }
  return nullptr;
}

void PrefetchKeys(Fileblock fb, std::span<const KeyToPrefetch> entries) {
  hint_count = 0;
  if (fb == nullptr) return;
  for (size_t at = 0; at < entries.size(); at += GroupSize) {
    PrefetchGroup(*fb, entries.subspan(at, std::min(GroupSize, entries.size() - at)));
  }
}

}  // namespace isam
