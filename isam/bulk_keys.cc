// The bulk load: an empty Fileblock filled in one go. Records are appended
// in 64 KiB batches while their keys are kept in a compact store; then each
// index's keys are sorted and its tree is built a level at a time from the
// leaves up, each page filled as far as the level allows while keeping
// every page but the root at Order items or more. Between two neighbouring
// pages of a level lies the item that goes up, as a split leaves it.
//
// Appends alone change the data file and the indexes start empty, so the
// import mark's undo (cut back to the old last record, rebuild the indexes)
// takes a load cut short out whole.
#include <algorithm>
#include <cstring>
#include <vector>

#include "isam/data_file.h"
#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/isam.h"
#include "isam/key_search.h"
#include "isam/status.h"

namespace isam {
namespace {

constexpr size_t kBatchBytes = size_t{64} << 10;
constexpr uint32_t kChunkShift = 20;  // the key store's chunks of 1 MiB
constexpr size_t kChunkBytes = size_t{1} << kChunkShift;

// One key of one record: its first 8 bytes as a number (zero-padded, so
// that numbers order as the keys do), where the whole key lies, and the
// record number.
struct Entry {
  uint64_t prefix;
  uint32_t at;
  int32_t rec;
};

// The keys, each a length byte and its characters, in chunks that never
// split a key; `at` is the chunk number above the offset within it.
class KeyStore {
 public:
  uint32_t Add(std::string_view key) {
    if (chunks_.empty() || used_ + 1 + key.size() > kChunkBytes) {
      chunks_.emplace_back(new uint8_t[kChunkBytes]);
      used_ = 0;
    }
    uint8_t* to = chunks_.back().get() + used_;
    to[0] = static_cast<uint8_t>(key.size());
    std::memcpy(to + 1, key.data(), key.size());
    const auto at = static_cast<uint32_t>(((chunks_.size() - 1) << kChunkShift) | used_);
    used_ += 1 + key.size();
    return at;
  }
  std::string_view Key(uint32_t at) const {
    const uint8_t* from = chunks_[at >> kChunkShift].get() + (at & (kChunkBytes - 1));
    return {reinterpret_cast<const char*>(from + 1), from[0]};
  }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  size_t used_ = 0;
};

uint64_t PrefixOf(std::string_view key) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0);
  return prefix;
}

// Cuts f to `length` bytes when it is longer, keeping a failure in
// IsamStatus.
void CutFile(IsamFile& f, int64_t length) {
  const int64_t size = SeekIsamFileEnd(f);
  if (!IsamStatus.Ok || size <= length) return;
  SeekIsamFile(f, length);
  if (IsamStatus.Ok) WriteIsamFile(f, nullptr, 0);
}

}  // namespace

bool CanBulkLoad(Fileblock fb) {
  if (!IsOpenFileblock(fb)) return false;
  const KeyDescriptor& data = fb->Key(0);
  if (data.NumRec != 0 || data.FirstFree != -1 || data.NumberFree != 0) return false;
  for (int k = 1; k <= fb->KeyCount; ++k) {
    KeyDescriptor& d = fb->Key(k);
    if (d.NumPages() != 0 || d.Root != 0 || d.NumKeys != 0 || d.FirstFree != -1) return false;
  }
  return true;
}

struct BulkLoad::State {
  explicit State(Fileblock f) : fb(f), entries(static_cast<size_t>(f->KeyCount) + 1) {}

  // Writes the batch at the end of the data file; the records count once
  // they are there.
  void WriteBatch() {
    if (batch.empty()) return;
    KeyDescriptor& d = fb->Key(0);
    const int32_t first = d.NumRec + 1;
    WriteIsamBlock(fb->DataFile, RecordPosition(*fb, first), static_cast<int64_t>(batch.size()), batch.data());
    if (!IsamStatus.Ok) return;
    d.HeaderModified = true;
    d.NumRec += static_cast<int32_t>(batch.size() / static_cast<size_t>(d.RecLen));
    batch.clear();
  }

  void Build(int k);
  // Writes one page of index k from items[first, first + count) with their
  // children (none on a leaf); returns its number.
  int32_t WritePage(int k, const std::vector<Entry>& items, size_t first, int count,
                    const std::vector<int32_t>& children);

  Fileblock fb;
  std::vector<uint8_t> batch;
  KeyStore keys;
  std::vector<std::vector<Entry>> entries;  // per index, 1 … KeyCount
  int32_t appended = 0;
  int32_t next_page = 0;
};

int32_t BulkLoad::State::WritePage(int k, const std::vector<Entry>& items, size_t first, int count,
                                   const std::vector<int32_t>& children) {
  KeyDescriptor& d = fb->Key(k);
  PageImage page;
  page.SetItemCount(count);
  page.SetLeftmost(children.empty() ? 0 : children[first]);
  for (int i = 1; i <= count; ++i) {
    const Entry& e = items[first + static_cast<size_t>(i) - 1];
    page.SetDataRef(i, e.rec);
    page.SetPageRef(i, children.empty() ? 0 : children[first + static_cast<size_t>(i)]);
    page.SetKey(i, keys.Key(e.at));
  }
  Pack(page, d.KeyLen);
  const int32_t p = ++next_page;
  WriteIsamBlock(fb->IndexFile, PagePosition(*fb, k, p), UsedPageLen(count, d.KeyLen), page.bytes);
  return p;
}

// Level by level: a level of m items that does not fit on one page is
// laid on the fewest pages that hold it with one item between each two,
// spread evenly; those items, each with the page on its right, are the
// level above, whose leftmost child is the level's first page.
void BulkLoad::State::Build(int k) {
  KeyDescriptor& d = fb->Key(k);
  std::vector<Entry>& level = entries[static_cast<size_t>(k)];
  const auto less = [&](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return CompareKeys(keys.Key(a.at), keys.Key(b.at), a.rec, b.rec, d.AllowDup) < 0;
  };
  std::sort(level.begin(), level.end(), less);
  if (!d.AllowDup) {
    const auto equal = [&](const Entry& a, const Entry& b) { return !less(a, b) && !less(b, a); };
    if (std::adjacent_find(level.begin(), level.end(), equal) != level.end()) return Fail(kDuplicateKey);
  }
  const int64_t keys_in = static_cast<int64_t>(level.size());
  next_page = 0;
  std::vector<int32_t> children;  // none for the leaves
  int32_t root = 0;
  while (!level.empty() && IsamStatus.Ok) {
    const size_t m = level.size();
    if (m <= static_cast<size_t>(PageSize)) {
      root = WritePage(k, level, 0, static_cast<int>(m), children);
      break;
    }
    const size_t pages = (m + 1 + PageSize) / (PageSize + 1);  // the ceiling of (m + 1) / 63
    const size_t on_pages = m - (pages - 1), base = on_pages / pages, extra = on_pages % pages;
    std::vector<Entry> up;
    std::vector<int32_t> up_children;
    up.reserve(pages - 1);
    up_children.reserve(pages);
    size_t at = 0;
    for (size_t j = 0; j < pages && IsamStatus.Ok; ++j) {
      const int count = static_cast<int>(base + (j < extra ? 1 : 0));
      up_children.push_back(WritePage(k, level, at, count, children));
      at += static_cast<size_t>(count);
      if (j + 1 < pages) up.push_back(level[at++]);
    }
    level = std::move(up);
    children = std::move(up_children);
  }
  if (!IsamStatus.Ok) return;
  d.Root = root;
  d.NumPages() = next_page;
  d.NumKeys = static_cast<int32_t>(keys_in);
  d.HeaderModified = true;
  d.PosValid = false;
  d.Depth = 0;
  fb->IndexRecsAllocated = std::max(fb->IndexRecsAllocated, next_page);
  level.clear();
  level.shrink_to_fit();
}

BulkLoad::BulkLoad(Fileblock fb) : state_(std::make_unique<State>(fb)) {
  state_->batch.reserve(kBatchBytes / static_cast<size_t>(fb->Key(0).RecLen) * static_cast<size_t>(fb->Key(0).RecLen));
}

BulkLoad::~BulkLoad() = default;

void BulkLoad::Append(const void* rec, const std::string_view* keys, int32_t& rec_num) {
  ClearIsamStatus();
  State& s = *state_;
  if (!IsOpenFileblock(s.fb)) return Fail(kNotOpen);
  MarkInUse(*s.fb);
  if (!IsamStatus.Ok) return;
  const auto rec_len = static_cast<size_t>(s.fb->Key(0).RecLen);
  if (s.batch.size() + rec_len > s.batch.capacity()) {
    s.WriteBatch();
    if (!IsamStatus.Ok) return;
  }
  const auto* bytes = static_cast<const uint8_t*>(rec);
  s.batch.insert(s.batch.end(), bytes, bytes + rec_len);
  rec_num = ++s.appended;
  for (int k = 1; k <= s.fb->KeyCount; ++k) {
    const std::string_view key = keys[k - 1].substr(0, s.fb->Key(k).KeyLen);
    s.entries[static_cast<size_t>(k)].push_back(Entry{PrefixOf(key), s.keys.Add(key), rec_num});
  }
}

void BulkLoad::Finish() {
  ClearIsamStatus();
  State& s = *state_;
  if (!IsOpenFileblock(s.fb)) return Fail(kNotOpen);
  s.WriteBatch();
  for (int k = 1; k <= s.fb->KeyCount && IsamStatus.Ok; ++k) s.Build(k);
  if (!IsamStatus.Ok) return;
  if (s.fb->KeyCount == 0) return;
  // The file ends with the last whole index record in use, as page by page
  // growth leaves it.
  const int64_t length = (int64_t{IndexRecsInUse(*s.fb)} + 1) * s.fb->IndexRecLen;
  const int64_t size = SeekIsamFileEnd(s.fb->IndexFile);
  if (IsamStatus.Ok && size < length) ExtendIsamFile(s.fb->IndexFile, size, length - size);
}

void BulkLoad::Cancel() {
  State& s = *state_;
  s.batch.clear();
  if (!IsOpenFileblock(s.fb)) return Fail(kNotOpen);
  ClearIsamStatus();
  KeyDescriptor& data = s.fb->Key(0);
  data.NumRec = 0;
  data.HeaderModified = true;
  CutFile(s.fb->DataFile, RecordPosition(*s.fb, 1));
  for (int k = 1; k <= s.fb->KeyCount; ++k) {
    KeyDescriptor& d = s.fb->Key(k);
    d.Root = 0;
    d.NumPages() = 0;
    d.NumKeys = 0;
    d.HeaderModified = true;
    d.PosValid = false;
    d.Depth = 0;
    s.entries[static_cast<size_t>(k)].clear();
  }
  s.fb->IndexRecsAllocated = 0;
  if (IsamStatus.Ok && s.fb->KeyCount > 0) CutFile(s.fb->IndexFile, s.fb->IndexRecLen);
}

}  // namespace isam
