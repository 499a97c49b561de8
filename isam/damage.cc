#include "isam/damage.h"

#include "isam/data_file.h"
#include "isam/status.h"

namespace isam {

namespace {

SourceLocation latest_damage;
bool any_damage = false;

void Damaged(FileblockDescriptor& fb, int16_t error, SourceLocation found) {
  fb.Damaged = true;
  latest_damage = found;
  any_damage = true;
  Fail(error);
}

}  // namespace

void IndexDamaged(FileblockDescriptor& fb, SourceLocation found) { Damaged(fb, kDamagedIndex, found); }

void DataDamaged(FileblockDescriptor& fb, SourceLocation found) { Damaged(fb, kDamagedData, found); }

std::string DamageFoundAt() {
  if (!any_damage) return {};
  return std::string(latest_damage.file_name()) + ":" + std::to_string(latest_damage.line()) + " (" +
         latest_damage.function_name() + ")";
}

namespace {

// Count, free count and chain head of a header describing slots 1 … count.
bool CountsAreSound(const KeyDescriptor& d, int32_t count) {
  if (count < 0 || d.NumberFree < 0 || d.NumberFree > count) return false;
  if (d.NumberFree == 0) return d.FirstFree == -1;
  return d.FirstFree >= 1 && d.FirstFree <= count;
}

}  // namespace

bool DataHeaderIsSound(const KeyDescriptor& d) { return d.RecLen >= MinRecLen && CountsAreSound(d, d.NumRec); }

bool IndexHeaderIsSound(const KeyDescriptor& d) {
  const int32_t pages = d.NumPages();
  return CountsAreSound(d, pages) && d.Root >= 0 && d.Root <= pages && d.NumKeys >= 0;
}

bool PageIsSound(const PageImage& page, const KeyDescriptor& index) {
  const int key_len = index.KeyLen;
  const int32_t num_pages = index.NumPages();
  const int count = page.ItemCount();
  if (count < 0 || count > PageSize) return false;
  const int32_t leftmost = page.Leftmost();
  if (leftmost < 0 || leftmost > num_pages) return false;
  for (int i = 1; i <= count; ++i) {
    const int32_t ref = page.PageRef(i);
    if ((ref == 0) != (leftmost == 0) || ref < 0 || ref > num_pages) {
      return false;
    }
    if (page.KeyLength(i) > key_len) return false;
  }
  return true;
}

bool FreeHeadIsSound(const KeyDescriptor& d, int32_t highest) {
  return d.NumberFree >= 1 && d.FirstFree >= 1 && d.FirstFree <= highest;
}

bool FreeLinkIsSound(const KeyDescriptor& d, int32_t highest, int32_t link) {
  // With NumberFree 3, FirstFree 7 and highest 10, link 4 passes, while -1 would end the chain too
  // early and 7 would lead back to the head.
  if (d.NumberFree == 1) return link == -1;
  return link >= 1 && link <= highest && link != d.FirstFree;
}

}  // namespace isam
