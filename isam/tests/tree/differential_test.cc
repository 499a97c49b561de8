// Thousands of random AddKey and DeleteKey calls against a model, with
// every read operation checked on the way, over the smallest PageStack
// (pages are evicted and read again all the time). The tree first grows
// to three levels, then shrinks back to nothing.
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

// The model's order: bytes, then length (std::string compares characters
// as unsigned bytes), then record number when duplicates are allowed.
struct Order {
  bool dup;
  bool operator()(const Entry& a, const Entry& b) const {
    if (a.key != b.key) return a.key < b.key;
    return dup && a.rec < b.rec;
  }
};
using Model = std::set<Entry, Order>;
using Place = Model::const_iterator;  // end() is the reset position

std::string Show(const Entry& e) {
  std::string text;
  for (unsigned char c : e.key) {
    text += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c);
  }
  return "\"" + text + "\"/" + std::to_string(e.rec);
}

// One index, its model, and the caller's view of it.
class Subject {
 public:
  Subject(Fileblock fb, int k, bool dup, bool seq)
      : fb_(fb), k_(k), model_(Order{dup}), seq_(seq), place_(model_.end()) {
    if (seq) EnableSeqSearch(fb, k);
  }

  const Model& model() const { return model_; }

  ::testing::AssertionResult Add(const Entry& e) {
    const bool fresh = model_.find(e) == model_.end();
    AddKey(fb_, k_, e.rec, e.key);
    if (fresh) model_.insert(e);
    Changed();
    return Outcome("AddKey " + Show(e), fresh, 10230);
  }

  ::testing::AssertionResult Delete(const Entry e) {  // a copy: erased below
    const bool present = model_.erase(e) > 0;
    DeleteKey(fb_, k_, e.rec, e.key);
    Changed();
    return Outcome("DeleteKey " + Show(e), present, 10220);
  }

  ::testing::AssertionResult Search(const std::string& s) {
    key_ = s;
    SearchKey(fb_, k_, rec_, key_);
    return Lands("SearchKey " + s, model_.lower_bound(Entry{s, 0}), 10210);
  }

  ::testing::AssertionResult Find(const Entry& e, int16_t direction) {
    key_ = e.key;
    rec_ = e.rec;
    FindKey(fb_, k_, rec_, key_, direction);
    const std::string what = "FindKey " + Show(e) + " direction " + std::to_string(direction);
    Place exact = model_.find(e);
    if (exact != model_.end()) return Lands(what, exact, 0);
    if (direction > 0) return Lands(what, model_.upper_bound(e), 10250);
    Place below = Before(model_.lower_bound(e));
    if (direction < 0) return Lands(what, below, 10260);
    ::testing::AssertionResult r = Lands(what, model_.end(), 10270);
    place_ = below;  // the position stays on the largest smaller entry
    return r;
  }

  void Clear() {
    ClearKey(fb_, k_);
    place_ = model_.end();
    lost_ = false;
  }

  ::testing::AssertionResult Next() {
    if (lost_) return Resumed(true);
    NextKey(fb_, k_, rec_, key_);
    Place next = place_ == model_.end() ? model_.begin() : std::next(place_);
    return Lands("NextKey", next, 10250);
  }

  ::testing::AssertionResult Prev() {
    if (lost_) return Resumed(false);
    PrevKey(fb_, k_, rec_, key_);
    return Lands("PrevKey", Before(place_), 10260);
  }

 private:
  Place Before(Place at) const { return at == model_.begin() ? model_.end() : std::prev(at); }

  // The position of the index is gone (and place_ may point at an erased
  // entry).
  void Changed() {
    lost_ = true;
    place_ = model_.end();
  }

  // After a change the position is gone. With SeqSearch the caller's last
  // entry finds the place again (held_ is what the caller passes).
  ::testing::AssertionResult Resumed(bool forward) {
    key_ = held_.key;
    rec_ = held_.rec;
    if (forward) {
      NextKey(fb_, k_, rec_, key_);
    } else {
      PrevKey(fb_, k_, rec_, key_);
    }
    const char* what = forward ? "NextKey after a change" : "PrevKey after a change";
    if (!seq_) {
      // Refused; the caller then sets a position of its own.
      ::testing::AssertionResult r = Failed(what, forward ? 10255 : 10265);
      Clear();
      return r;
    }
    if (forward) return Lands(what, model_.upper_bound(held_), 10250);
    return Lands(what, Before(model_.lower_bound(held_)), 10260);
  }

  ::testing::AssertionResult Outcome(const std::string& what, bool ok, int16_t refused) {
    if (ok) {
      if (IsamStatus.Ok) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << what << " failed with " << IsamStatus.Error;
    }
    return Failed(what, refused);
  }

  ::testing::AssertionResult Failed(const std::string& what, int16_t error) {
    if (!IsamStatus.Ok && IsamStatus.Error == error) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << ": Ok " << IsamStatus.Ok << " error " << IsamStatus.Error
                                         << ", expected " << error;
  }

  // The call should have returned the entry at `at`, or failed with
  // none_error when `at` is the reset position; the position is there now.
  ::testing::AssertionResult Lands(const std::string& what, Place at, int16_t none_error) {
    place_ = at;
    lost_ = false;
    if (at == model_.end()) return Failed(what, none_error);
    held_ = *at;
    if (!IsamStatus.Ok) {
      return ::testing::AssertionFailure() << what << " failed with " << IsamStatus.Error << ", expected " << Show(*at);
    }
    if (key_ != at->key || rec_ != at->rec) {
      return ::testing::AssertionFailure() << what << " gave " << Show(Entry{key_, rec_}) << ", expected " << Show(*at);
    }
    return ::testing::AssertionSuccess();
  }

  Fileblock fb_;
  int k_;
  Model model_;
  bool seq_;
  Place place_;
  bool lost_ = true;  // as after opening
  Entry held_;
  int32_t rec_ = 0;
  std::string key_;
};

// Short keys from three letters, one of them above 0x7F, so that equal
// keys and prefixes abound; now and then up to the index's 10 characters.
std::string ShortKey(std::mt19937& rng) {
  static const char letters[] = {'a', 'b', '\xE9'};
  const int len = rng() % 10 == 0 ? 4 + static_cast<int>(rng() % 7) : static_cast<int>(rng() % 4);
  std::string key;
  for (int i = 0; i < len; ++i) key += letters[rng() % 3];
  return key;
}

// Long keys of any length up to 55 over a few bytes, 0 and 0xFF among them.
std::string LongKey(std::mt19937& rng) {
  static const char bytes[] = {'A', 'B', '\0', '\xFF'};
  const int len = static_cast<int>(rng() % (MaxKeyLen + 1));
  std::string key;
  for (int i = 0; i < len; ++i) key += bytes[rng() % 4];
  return key;
}

class Differential : public TreeTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  Entry RandomEntry(int k) {
    if (k == Dup) {
      return Entry{ShortKey(rng_), 1 + static_cast<int32_t>(rng_() % 1000)};
    }
    return Entry{LongKey(rng_), 1 + static_cast<int32_t>(rng_() % 1000000)};
  }

  // Mostly an entry that is there (so that deletions and refused
  // additions happen), else a random one.
  Entry SomeEntry(int k, const Model& model) {
    const Entry e = RandomEntry(k);
    if (model.empty() || rng_() % 5 == 0) return e;
    auto at = model.lower_bound(e);
    return at == model.end() ? *model.begin() : *at;
  }

  ::testing::AssertionResult Change(int k, Subject& s, int add_percent) {
    if (static_cast<int>(rng_() % 100) < add_percent) {
      return s.Add(rng_() % 10 == 0 ? SomeEntry(k, s.model()) : RandomEntry(k));
    }
    return s.Delete(SomeEntry(k, s.model()));
  }

  ::testing::AssertionResult Read(int k, Subject& s) {
    ::testing::AssertionResult r = ::testing::AssertionSuccess();
    switch (rng_() % 4) {
      case 0: r = s.Search(RandomEntry(k).key); break;
      case 1: r = s.Find(SomeEntry(k, s.model()), static_cast<int16_t>(rng_() % 3) - 1); break;
      case 2: r = s.Find(RandomEntry(k), static_cast<int16_t>(rng_() % 3) - 1); break;
      default:
        if (rng_() % 2) s.Clear();
        break;
    }
    for (int steps = static_cast<int>(rng_() % 6); r && steps > 0; --steps) {
      r = rng_() % 2 ? s.Next() : s.Prev();
    }
    return r;
  }

  ::testing::AssertionResult Matches(int k, const Subject& s) {
    ::testing::AssertionResult sound = TreeIsSound(**fb_, k);
    if (!sound) return sound;
    const std::vector<Entry> entries = TreeEntries(**fb_, k);
    if (std::equal(entries.begin(), entries.end(), s.model().begin(), s.model().end())) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "index " << k << " holds " << entries.size() << " entries, the model "
                                         << s.model().size();
  }

  std::mt19937 rng_;
};

TEST_P(Differential, AgreesWithTheModelWhileGrowingAndShrinking) {
  rng_.seed(GetParam());
  Subject dup(fb(), Dup, true, true);        // resumes after changes
  Subject unique(fb(), Long, false, false);  // must be repositioned
  struct Phase {
    int steps;
    int add_percent;
  };
  for (const Phase phase : {Phase{16000, 85}, Phase{16000, 20}}) {
    for (int step = 1; step <= phase.steps; ++step) {
      const int k = rng_() % 2 ? Dup : Long;
      Subject& s = k == Dup ? dup : unique;
      ASSERT_TRUE(Change(k, s, phase.add_percent)) << "step " << step;
      if (rng_() % 3 == 0) {
        ASSERT_TRUE(Read(k, s)) << "step " << step;
      }
      if (step % 2000 == 0) {
        ASSERT_TRUE(Matches(Dup, dup)) << "step " << step;
        ASSERT_TRUE(Matches(Long, unique)) << "step " << step;
      }
    }
    if (phase.add_percent > 50) {
      // Both trees have reached three levels.
      for (int k : {Dup, Long}) {
        ASSERT_NE(Page(k, Root(k).leftmost).leftmost, 0) << "index " << k;
      }
    }
  }
  for (Subject* s : {&dup, &unique}) {
    const int k = s == &dup ? Dup : Long;
    while (!s->model().empty()) ASSERT_TRUE(s->Delete(*s->model().begin()));
    EXPECT_EQ(index(k).Root, 0);
    EXPECT_EQ(index(k).NumberFree, index(k).NumPages());
    EXPECT_TRUE(TreeIsSound(**fb_, k));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Values(1u, 20260u, 987654321u));

}  // namespace
}  // namespace isam::test
