// The pages a long run of AddKey and DeleteKey calls leaves, compared page
// for page with a plain in-memory rendering of the insertion and deletion
// steps: page numbers (new ones and those from the free-page chain, newest
// first), Leftmost, every item with its PageRef, Root and the free-page
// chain. The run grows the index to three levels, so full and short inner
// pages are rebalanced as well as leaves.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

constexpr int kFull = 62;
constexpr int kLeast = 31;
constexpr int kNoPlace = -1;

using Item = DiskItem;

struct RefPage {
  int32_t leftmost = 0;
  std::vector<Item> items;  // item i is items[i - 1]
  int32_t Child(int smaller) const { return smaller == 0 ? leftmost : items[smaller - 1].page_ref; }
};

Item WithRef(Item item, int32_t ref) {
  item.page_ref = ref;
  return item;
}

// One index as the steps leave it, pages held by number.
class ReferenceIndex {
 public:
  explicit ReferenceIndex(bool dup) : dup_(dup) {}

  bool Add(const std::string& s, int32_t r) {
    s_ = s;
    r_ = r;
    inserted_ = true;
    grow_ = false;
    Insert(root_, kNoPlace, 0);
    if (grow_) {
      const int32_t n = NewPage();
      pages_[n] = RefPage{root_, {x_}};
      root_ = n;
    }
    if (inserted_) ++num_keys_;
    return inserted_;
  }

  bool Delete(const std::string& s, int32_t r) {
    s_ = s;
    r_ = r;
    found_ = true;
    underflow_ = false;
    Remove(root_);
    if (underflow_ && pages_[root_].items.empty()) {
      const int32_t old = root_;
      root_ = pages_[old].leftmost;
      ReturnPage(old);
    }
    if (found_) --num_keys_;
    return found_;
  }

  const std::map<int32_t, RefPage>& pages() const { return pages_; }
  int32_t root() const { return root_; }
  int32_t num_pages() const { return num_pages_; }
  int32_t num_keys() const { return num_keys_; }
  // Newest first, as the chain is linked from FirstFree.
  std::vector<int32_t> free_chain() const { return std::vector<int32_t>(free_.rbegin(), free_.rend()); }

 private:
  struct Search {
    bool found;
    int m;
    int smaller;
  };

  int Compare(const Item& item) const {
    if (s_ != item.key) return s_ < item.key ? -1 : 1;
    if (!dup_ || r_ == item.data_ref) return 0;
    return r_ < item.data_ref ? -1 : 1;
  }
  Search Find(const RefPage& page) const {
    int smaller = 0;
    for (const Item& item : page.items) {
      const int c = Compare(item);
      if (c == 0) return {true, smaller + 1, smaller};
      if (c < 0) break;
      ++smaller;
    }
    return {false, 0, smaller};
  }

  int32_t NewPage() {
    int32_t p = 0;
    if (!free_.empty()) {
      p = free_.back();
      free_.pop_back();
    } else {
      p = ++num_pages_;
    }
    pages_[p] = RefPage{};
    return p;
  }
  void ReturnPage(int32_t p) {
    pages_.erase(p);
    free_.push_back(p);
  }

  // ---- Insertion ----
  void Insert(int32_t p, int rp, int32_t q) {
    if (p == 0) {
      x_ = Item{r_, 0, s_};
      grow_ = true;
      return;
    }
    const Search hit = Find(pages_[p]);
    if (hit.found) {
      inserted_ = false;
      grow_ = false;
      return;
    }
    Insert(pages_[p].Child(hit.smaller), hit.smaller, p);
    if (grow_) InsertItem(p, hit.smaller, rp, q);
  }

  std::vector<Item> WithX(const RefPage& page, int after) const {
    std::vector<Item> run = page.items;
    run.insert(run.begin() + after, x_);
    return run;
  }

  void InsertItem(int32_t p, int after, int rp, int32_t q) {
    RefPage& page = pages_[p];
    if (static_cast<int>(page.items.size()) < kFull) {
      page.items.insert(page.items.begin() + after, x_);
      grow_ = false;
      return;
    }
    if (rp != kNoPlace && Redistribute(p, after, rp, q)) {
      grow_ = false;
      return;
    }
    Split(p, after);
  }

  bool Redistribute(int32_t p, int after, int rp, int32_t q) {
    RefPage& up = pages_[q];
    const bool right = rp < static_cast<int>(up.items.size());
    const int32_t s_no = right ? up.items[rp].page_ref : up.Child(rp - 1);
    RefPage& full = pages_[p];
    RefPage& other = pages_[s_no];
    const int s = static_cast<int>(other.items.size());
    if (s == kFull) return false;
    std::vector<Item> c;
    if (right) {
      c = WithX(full, after);
      c.push_back(WithRef(up.items[rp], other.leftmost));
      c.insert(c.end(), other.items.begin(), other.items.end());
      const int n = (64 + s) / 2 + 1;
      full.items.assign(c.begin(), c.begin() + (n - 1));
      other.items.assign(c.begin() + n, c.end());
      other.leftmost = c[n - 1].page_ref;
      up.items[rp] = WithRef(c[n - 1], s_no);
    } else {
      c = other.items;
      c.push_back(WithRef(up.items[rp - 1], full.leftmost));
      const std::vector<Item> px = WithX(full, after);
      c.insert(c.end(), px.begin(), px.end());
      const int n = (65 + s) / 2;
      other.items.assign(c.begin(), c.begin() + (n - 1));
      full.items.assign(c.begin() + n, c.end());
      full.leftmost = c[n - 1].page_ref;
      up.items[rp - 1] = WithRef(c[n - 1], p);
    }
    return true;
  }

  void Split(int32_t p, int after) {
    const int32_t n = NewPage();
    RefPage& page = pages_[p];
    const std::vector<Item> c = WithX(page, after);
    page.items.assign(c.begin(), c.begin() + kLeast);
    RefPage& fresh = pages_[n];
    fresh.items.assign(c.begin() + kLeast + 1, c.end());
    fresh.leftmost = c[kLeast].page_ref;
    x_ = WithRef(c[kLeast], n);
  }

  // ---- Deletion ----
  void Remove(int32_t p) {
    if (p == 0) {
      found_ = false;
      underflow_ = false;
      return;
    }
    const Search hit = Find(pages_[p]);
    const int32_t child = pages_[p].Child(hit.smaller);
    if (hit.found && child == 0) {
      RefPage& page = pages_[p];
      page.items.erase(page.items.begin() + (hit.m - 1));
      underflow_ = static_cast<int>(page.items.size()) < kLeast;
      return;
    }
    if (hit.found) {
      ReplaceByPredecessor(child, p, hit.m);
    } else {
      Remove(child);
    }
    if (underflow_) Fix(p, child, hit.smaller);
  }

  void ReplaceByPredecessor(int32_t c, int32_t p, int m) {
    const int32_t next = pages_[c].items.back().page_ref;
    if (next != 0) {
      const int j = static_cast<int>(pages_[c].items.size());
      ReplaceByPredecessor(next, p, m);
      if (underflow_) Fix(c, next, j);
      return;
    }
    RefPage& leaf = pages_[c];
    Item last = WithRef(leaf.items.back(), pages_[p].items[m - 1].page_ref);
    leaf.items.pop_back();
    pages_[p].items[m - 1] = last;
    underflow_ = static_cast<int>(leaf.items.size()) < kLeast;
  }

  void Fix(int32_t q, int32_t c, int place) {
    RefPage& up = pages_[q];
    RefPage& child = pages_[c];
    if (place < static_cast<int>(up.items.size())) {
      const int32_t s_no = up.items[place].page_ref;
      RefPage& other = pages_[s_no];
      const int k = (static_cast<int>(other.items.size()) - 30) / 2;
      child.items.push_back(WithRef(up.items[place], other.leftmost));
      if (k > 0) {
        child.items.insert(child.items.end(), other.items.begin(), other.items.begin() + (k - 1));
        other.leftmost = other.items[k - 1].page_ref;
        up.items[place] = WithRef(other.items[k - 1], s_no);
        other.items.erase(other.items.begin(), other.items.begin() + k);
        underflow_ = false;
      } else {
        child.items.insert(child.items.end(), other.items.begin(), other.items.end());
        up.items.erase(up.items.begin() + place);
        underflow_ = static_cast<int>(up.items.size()) < kLeast;
        ReturnPage(s_no);
      }
      return;
    }
    const int32_t s_no = up.Child(place - 1);
    RefPage& other = pages_[s_no];
    const int s = static_cast<int>(other.items.size());
    const int k = (s - 30) / 2;
    if (k > 0) {
      std::vector<Item> items(other.items.begin() + (s - k + 1), other.items.end());
      items.push_back(WithRef(up.items[place - 1], child.leftmost));
      items.insert(items.end(), child.items.begin(), child.items.end());
      child.items = items;
      child.leftmost = other.items[s - k].page_ref;
      up.items[place - 1] = WithRef(other.items[s - k], c);
      other.items.resize(static_cast<size_t>(s - k));
      underflow_ = false;
    } else {
      other.items.push_back(WithRef(up.items[place - 1], child.leftmost));
      other.items.insert(other.items.end(), child.items.begin(), child.items.end());
      up.items.pop_back();
      underflow_ = static_cast<int>(up.items.size()) < kLeast;
      ReturnPage(c);
    }
  }

  bool dup_;
  std::map<int32_t, RefPage> pages_;
  std::vector<int32_t> free_;
  int32_t num_pages_ = 0;
  int32_t root_ = 0;
  int32_t num_keys_ = 0;

  std::string s_;
  int32_t r_ = 0;
  bool inserted_ = true;
  bool grow_ = false;
  Item x_;
  bool found_ = true;
  bool underflow_ = false;
};

class ReferenceTreeTest : public TreeTest {
 protected:
  // Every page of the reference tree as the index file holds it, and the
  // header fields and free-page chain beside them.
  ::testing::AssertionResult SameAsReference(int k, const ReferenceIndex& ref) {
    KeyDescriptor& d = index(k);
    if (d.Root != ref.root() || d.NumPages() != ref.num_pages() || d.NumKeys != ref.num_keys()) {
      return ::testing::AssertionFailure()
             << "Root/NumPages/NumKeys " << d.Root << "/" << d.NumPages() << "/" << d.NumKeys << ", expected "
             << ref.root() << "/" << ref.num_pages() << "/" << ref.num_keys();
    }
    if (FreeChain(**fb_, k) != ref.free_chain()) {
      return ::testing::AssertionFailure() << "free-page chain differs";
    }
    for (const auto& [number, page] : ref.pages()) {
      const DiskPage disk = Page(k, number);
      if (disk.leftmost != page.leftmost || disk.items.size() != page.items.size()) {
        return ::testing::AssertionFailure()
               << "page " << number << ": Leftmost/items " << disk.leftmost << "/" << disk.items.size() << ", expected "
               << page.leftmost << "/" << page.items.size();
      }
      for (size_t i = 0; i < page.items.size(); ++i) {
        const DiskItem& got = disk.items[i];
        const Item& want = page.items[i];
        if (got.data_ref != want.data_ref || got.page_ref != want.page_ref || got.key != want.key) {
          return ::testing::AssertionFailure()
                 << "page " << number << " item " << i + 1 << ": " << got.key << "/" << got.data_ref << "/"
                 << got.page_ref << ", expected " << want.key << "/" << want.data_ref << "/" << want.page_ref;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// Keys of one to ten characters whose order is not their arrival order.
std::string RandomKey(std::mt19937& random) {
  std::string key = NumKey(static_cast<int>(random() % 20000));
  const size_t len = 1 + random() % 10;
  const auto fill = static_cast<char>('a' + random() % 26);
  key.resize(len, fill);
  return key;
}

struct Run {
  int k;
  uint32_t seed;
};

class ReferenceTreeRunTest : public ReferenceTreeTest, public ::testing::WithParamInterface<Run> {};

TEST_P(ReferenceTreeRunTest, PagesMatchTheStepsThroughGrowthAndShrinking) {
  const int k = GetParam().k;
  std::mt19937 random(GetParam().seed);
  ReferenceIndex ref(index(k).AllowDup);
  std::vector<std::pair<std::string, int32_t>> stored;
  auto add = [&] {
    const std::string key = RandomKey(random);
    const int32_t rec = 1 + static_cast<int32_t>(random() % 50);
    AddKey(fb(), k, rec, key);
    const bool added = ref.Add(key, rec);
    EXPECT_EQ(IsamStatus.Ok, added) << key << "/" << rec;
    if (added) stored.emplace_back(key, rec);
  };
  auto remove = [&] {
    const size_t at = random() % stored.size();
    const auto [key, rec] = stored[at];
    stored[at] = stored.back();
    stored.pop_back();
    EXPECT_TRUE(ref.Delete(key, rec));
    DeleteOk(k, rec, key);
  };
  auto check = [&](const char* phase, int step) { ASSERT_TRUE(SameAsReference(k, ref)) << phase << " step " << step; };

  for (int step = 1; step <= 9000; ++step) {
    add();
    if (step % 1500 == 0) check("growth", step);
  }
  for (int step = 1; step <= 6000; ++step) {
    if (random() % 2 == 0)
      add();
    else
      remove();
    if (step % 1500 == 0) check("mixed", step);
  }
  for (int step = 1; !stored.empty(); ++step) {
    remove();
    if (step % 1500 == 0) check("shrinking", step);
  }
  check("empty", 0);
  EXPECT_EQ(index(k).Root, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReferenceTreeRunTest, ::testing::Values(Run{Unique, 7}, Run{Dup, 11}));

}  // namespace
}  // namespace isam::test
