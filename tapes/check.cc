#include "tapes/check.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>

#include "isam/file_format.h"
#include "isam/isam.h"
#include "platform/codepage.h"
#include "tapedb/tapedb.h"
#include "tapes/progress.h"
#include "tapes/tape_columns.h"

namespace tapes {
namespace {

using tapedb::TapeKeyCount;

constexpr int32_t PageLen = isam::PageLenFor(tapedb::TapeKeyLen);
constexpr int32_t IndexRecLen = TapeKeyCount * PageLen;
constexpr std::size_t ItemLen = isam::DiskItemLen(tapedb::TapeKeyLen);
constexpr std::array<std::string_view, TapeKeyCount + 1> IndexNames = {"", "artist", "side A title", "side B title"};

struct Entry {
  std::string key;
  int32_t ref = 0;
  auto operator<=>(const Entry&) const = default;
};

std::string Shown(std::string_view cp437) { return "\"" + platform::Cp437ToUtf8(cp437) + "\""; }

// Checks the files, collecting what is wrong.
class Checker {
 public:
  Checker(const DatabaseFiles& files, Progress* progress) : files_(files), progress_(progress) {}

  std::vector<std::string> Run() {
    if (!CheckDataHeader()) return std::move(problems_);
    CheckDeletedChain();
    FindLiveTapes();
    if (CheckIndexFile()) {
      for (int k = 1; k <= TapeKeyCount; ++k) CheckIndex(k);
    }
    return std::move(problems_);
  }

 private:
  template <typename... Parts>
  void Data(const Parts&... parts) {
    problems_.push_back((files_.DataName() + ": " + ... + std::string(parts)));
  }
  template <typename... Parts>
  void Index(int k, const Parts&... parts) {
    problems_.push_back((files_.IndexName() + ": index " + std::to_string(k) + " (" + std::string(IndexNames[k]) +
                         "): " + ... + std::string(parts)));
  }

  bool CheckDataHeader() {
    const auto header = files_.Header();
    if (!header) {
      Data("shorter than its header");
      return false;
    }
    header_ = *header;
    if (header_.rec_len != tapedb::TapeRecLen) {
      Data("records of ", std::to_string(header_.rec_len), " bytes, a tape's are ", std::to_string(tapedb::TapeRecLen));
      return false;
    }
    if (header_.in_use != 0) Data("was not closed properly (its InUse byte is set); the next open repairs it");
    if (header_.key_count != TapeKeyCount)
      Data("counts ", std::to_string(header_.key_count), " indexes, a tape database has 3");
    if (header_.num_rec < 0 || header_.num_rec > files_.TapeSlots()) {
      Data("counts ", std::to_string(header_.num_rec), " records, the file holds ", std::to_string(files_.TapeSlots()));
      header_.num_rec =
          static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(header_.num_rec, files_.TapeSlots())));
    }
    if (header_.number_free < 0 || header_.number_free > header_.num_rec)
      Data("counts ", std::to_string(header_.number_free), " deleted records of ", std::to_string(header_.num_rec));
    return true;
  }

  void CheckDeletedChain() {
    on_chain_.assign(static_cast<std::size_t>(header_.num_rec) + 1, false);
    int32_t count = 0;
    for (int32_t n = header_.first_free; n != -1;) {
      if (n < 1 || n > header_.num_rec) {
        Data("the deleted-record chain links to record ", std::to_string(n), ", outside records 1 to ",
             std::to_string(header_.num_rec));
        return;
      }
      if (on_chain_[n]) {
        Data("the deleted-record chain runs in a loop at record ", std::to_string(n));
        return;
      }
      on_chain_[n] = true;
      ++count;
      n = files_.Link(n);
    }
    if (count != header_.number_free)
      Data("the deleted-record chain holds ", Counted(static_cast<std::size_t>(count), "record"),
           ", the header counts ", std::to_string(header_.number_free));
  }

  // A slot neither live nor on the chain is one a failed add took from the
  // chain; the engine leaves it so, and the rebuild drops it.
  void FindLiveTapes() {
    live_.assign(static_cast<std::size_t>(header_.num_rec) + 1, false);
    for (int32_t n = 1; n <= header_.num_rec; ++n) live_[n] = !on_chain_[n] && files_.IsLive(n);
  }

  bool CheckIndexFile() {
    const std::size_t size = files_.Index().size();
    if (size < static_cast<std::size_t>(IndexRecLen)) {
      problems_.push_back(files_.IndexName() + ": shorter than its headers");
      return false;
    }
    if (size % IndexRecLen != 0) problems_.push_back(files_.IndexName() + ": ends in a part of an index record");
    index_records_ = static_cast<int64_t>(size / IndexRecLen);
    return true;
  }

  std::array<std::byte, PageLen> Page(int k, int32_t p) const {
    std::array<std::byte, PageLen> page;
    files_.Copy(files_.Index().subspan(static_cast<std::size_t>(p) * IndexRecLen + (k - 1) * PageLen, PageLen),
                page.data());
    return page;
  }

  bool PageInRange(int k, int32_t p, const IndexHeader& h, std::string_view what) {
    if (p >= 1 && p <= h.num_pages && p < index_records_) return true;
    Index(k, std::string(what), " refers to page ", std::to_string(p), ", outside pages 1 to ",
          std::to_string(std::min<int64_t>(h.num_pages, index_records_ - 1)));
    return false;
  }

  void CheckIndex(int k) {
    const auto bytes = Page(k, 0);
    const IndexHeader h{Int32At(bytes, isam::kFirstFreeAt), Int32At(bytes, isam::kNumberFreeAt),
                        Int32At(bytes, isam::kNumPagesAt),  Int32At(bytes, isam::kPageLenAt),
                        Int32At(bytes, isam::kRootAt),      static_cast<uint8_t>(bytes[isam::kAllowDupAt]),
                        Int32At(bytes, isam::kNumKeysAt)};
    if (h.page_len != PageLen) {
      Index(k, "pages of ", std::to_string(h.page_len), " bytes, a tape index's are ", std::to_string(PageLen));
      return;
    }
    if (progress_ != nullptr)
      progress_->Restart("check: index " + std::to_string(k) + " of " + std::to_string(TapeKeyCount), header_.num_rec);
    if (h.allow_dup != 1) Index(k, "does not allow equal keys, as a tape index does");
    if (h.num_pages < 0 || h.num_pages >= index_records_)
      Index(k, "counts ", std::to_string(h.num_pages), " pages, the file holds ", std::to_string(index_records_ - 1));
    page_state_.assign(static_cast<std::size_t>(index_records_), PageState::Unseen);
    CheckFreePages(k, h);
    TreeWalk walk{k, 0, 0, {}};
    if (h.root != 0 && PageInRange(k, h.root, h, "the root")) WalkPage(walk, h, h.root, 1, std::nullopt, std::nullopt);
    if (walk.keys != h.num_keys)
      Index(k, "holds ", std::to_string(walk.keys), " keys, its header counts ", std::to_string(h.num_keys));
    CheckEveryTapeIndexed(k, walk);
  }

  enum class PageState : uint8_t { Unseen, Free, InTree };

  void CheckFreePages(int k, const IndexHeader& h) {
    int32_t count = 0;
    for (int32_t p = h.first_free; p != -1;) {
      if (!PageInRange(k, p, h, "the free-page chain")) return;
      if (page_state_[p] != PageState::Unseen) {
        Index(k, "the free-page chain runs in a loop at page ", std::to_string(p));
        return;
      }
      page_state_[p] = PageState::Free;
      ++count;
      p = Int32At(Page(k, p), 0);
    }
    if (count != h.number_free)
      Index(k, "the free-page chain holds ", Counted(static_cast<std::size_t>(count), "page"), ", the header counts ",
            std::to_string(h.number_free));
  }

  struct TreeWalk {
    int k;
    int64_t keys = 0;
    int leaf_depth = 0;
    std::vector<uint8_t> entries_of;  // per record: how many entries name it
  };

  void WalkPage(TreeWalk& walk, const IndexHeader& h, int32_t p, int depth, const std::optional<Entry>& low,
                const std::optional<Entry>& high) {
    const int k = walk.k;
    if (page_state_[p] != PageState::Unseen) {
      Index(k, "page ", std::to_string(p),
            page_state_[p] == PageState::Free ? " is on the free-page chain and in the tree"
                                              : " is reached twice in the tree");
      return;
    }
    page_state_[p] = PageState::InTree;
    if (depth > isam::MaxHeight) {
      Index(k, "page ", std::to_string(p), " lies deeper than ", std::to_string(isam::MaxHeight), " levels");
      return;
    }
    const auto copy = Page(k, p);
    const std::span<const std::byte> page(copy);
    const int16_t count = isam::Int16At(page, isam::ItemCountAt);
    const int least = depth == 1 ? 1 : isam::Order;
    if (count < least || count > isam::PageSize) {
      Index(k, "page ", std::to_string(p), " holds ", std::to_string(count), " items (", std::to_string(least),
            " to 62)");
      if (count < 1 || count > isam::PageSize) return;
    }
    const int32_t leftmost = Int32At(page, isam::LeftmostAt);
    const bool leaf = leftmost == 0;
    if (leaf && walk.leaf_depth == 0) walk.leaf_depth = depth;
    if (leaf && depth != walk.leaf_depth)
      Index(k, "leaf page ", std::to_string(p), " lies at depth ", std::to_string(depth), ", others at ",
            std::to_string(walk.leaf_depth));
    std::optional<Entry> before = low;
    int32_t child = leftmost;
    for (int i = 0; i <= count; ++i) {
      std::optional<Entry> after = high;
      std::span<const std::byte> item;
      if (i < count) {
        item = page.subspan(isam::PageHeaderLen + static_cast<std::size_t>(i) * ItemLen, ItemLen);
        after = ItemEntry(walk, p, i + 1, item);
        if (!after) return;
      }
      if (!leaf && child == 0) Index(k, "inner page ", std::to_string(p), " has an item with no child");
      if (leaf && child != 0) Index(k, "leaf page ", std::to_string(p), " has a child");
      if (!leaf && child != 0 && PageInRange(k, child, h, "page " + std::to_string(p)))
        WalkPage(walk, h, child, depth + 1, before, after);
      if (i == count) break;
      if ((before && !(*before < *after)) || (high && !(*after < *high)))
        Index(k, "page ", std::to_string(p), " item ", std::to_string(i + 1), " key ", Shown(after->key), " of record ",
              std::to_string(after->ref), " is out of order");
      before = after;
      child = Int32At(item, isam::PageRefAt);
    }
  }

  // The item's entry, checked against its tape; nothing when it cannot be read.
  std::optional<Entry> ItemEntry(TreeWalk& walk, int32_t p, int i, std::span<const std::byte> item) {
    const int k = walk.k;
    const auto length = static_cast<std::size_t>(item[isam::KeyAt]);
    if (length > tapedb::TapeKeyLen) {
      Index(k, "page ", std::to_string(p), " item ", std::to_string(i), " has a key of ", std::to_string(length),
            " characters");
      return std::nullopt;
    }
    Entry entry{std::string(reinterpret_cast<const char*>(item.data() + isam::KeyAt + 1), length),
                Int32At(item, isam::DataRefAt)};
    ++walk.keys;
    if (progress_ != nullptr) progress_->Show(walk.keys);
    const int32_t n = entry.ref;
    if (n < 1 || n > header_.num_rec || !live_[n]) {
      Index(k, "key ", Shown(entry.key), " refers to record ", std::to_string(n), ", which is not a live tape");
      return entry;
    }
    walk.entries_of.resize(live_.size());
    if (walk.entries_of[n] < 2) ++walk.entries_of[n];
    tapedb::TapeRecord tape;
    files_.ReadTape(n, tape);
    const std::string expected = tapedb::TapeKey(tape, k).substr(0, tapedb::TapeKeyLen);
    if (entry.key != expected)
      Index(k, "key ", Shown(entry.key), " of record ", std::to_string(n), " is not the tape's ", Shown(expected));
    return entry;
  }

  void CheckEveryTapeIndexed(int k, TreeWalk& walk) {
    walk.entries_of.resize(live_.size());
    tapedb::TapeRecord tape;
    for (int32_t n = 1; n <= header_.num_rec; ++n) {
      if (!live_[n]) continue;
      if (walk.entries_of[n] > 1) Index(k, "record ", std::to_string(n), " has more than one key");
      if (walk.entries_of[n] != 0) continue;
      files_.ReadTape(n, tape);
      // The rebuild enters no empty keys: a tape without one is sound.
      const std::string key = tapedb::TapeKey(tape, k);
      if (!key.empty()) Index(k, "record ", std::to_string(n), " has no key (its tape's is ", Shown(key), ")");
    }
  }

  const DatabaseFiles& files_;
  Progress* progress_;
  DataHeader header_{};
  std::vector<bool> on_chain_;
  std::vector<bool> live_;
  int64_t index_records_ = 0;
  std::vector<PageState> page_state_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> CheckDatabase(const DatabaseFiles& files, Progress* progress) {
  return Checker(files, progress).Run();
}

}  // namespace tapes
