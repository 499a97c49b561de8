// Moving through an index: FindKey, SearchKey, NextKey, PrevKey, ClearKey
// and the sequential-search switch.
#include <string>
#include <vector>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

using Navigation = TreeTest;

// Drives the navigation calls on small and deep indexes and checks the entry or error each step
// gives. Moves keeps the record number and key that the calls read and overwrite, as a caller's
// variables would, while the position itself belongs to the index. After each call Status copies
// the global IsamStatus into a Got together with that entry, and ExpectEntry or ExpectError judges
// it. The tests depend on call order, because a step starts from the position the previous one
// left.
struct Got {
  bool ok;
  int16_t error;
  int32_t rec;
  std::string key;
};

Got Status(int32_t rec, const std::string& key) { return Got{IsamStatus.Ok, IsamStatus.Error, rec, key}; }

void ExpectEntry(const Got& got, const std::string& key, int32_t rec) {
  EXPECT_TRUE(got.ok) << "error " << got.error;
  EXPECT_EQ(got.key, key);
  EXPECT_EQ(got.rec, rec);
}

void ExpectError(const Got& got, int16_t error) {
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, error);
}

// One caller's view of one index. rec_ and key_ go to the engine by reference, so a found entry
// lands in them and serves as the starting entry of the next call.
class Moves {
 public:
  Moves(Fileblock fb, int k) : fb_(fb), k_(k) {}
  Got Next() {
    NextKey(fb_, k_, rec_, key_);
    return Status(rec_, key_);
  }
  Got Prev() {
    PrevKey(fb_, k_, rec_, key_);
    return Status(rec_, key_);
  }
  Got Search(const std::string& key) {
    key_ = key;
    SearchKey(fb_, k_, rec_, key_);
    return Status(rec_, key_);
  }
  Got Find(const std::string& key, int32_t rec, int16_t direction) {
    key_ = key;
    rec_ = rec;
    FindKey(fb_, k_, rec_, key_, direction);
    return Status(rec_, key_);
  }
  void Clear() { ClearKey(fb_, k_); }
  // The entry the next call starts from (as a caller with SeqSearch does).
  void Hold(const std::string& key, int32_t rec) {
    key_ = key;
    rec_ = rec;
  }

 private:
  Fileblock fb_;
  int k_;
  int32_t rec_ = 0;
  std::string key_;
};

TEST_F(Navigation, EqualKeysAreOrderedByRecordNumber) {
  AddOk(Dup, 7, "K");
  AddOk(Dup, 3, "K");
  Moves m(fb(), Dup);
  ExpectEntry(m.Search("K"), "K", 3);
  ExpectEntry(m.Next(), "K", 7);
  // Record 5 falls between K/3 and K/7. Direction 0 accepts only the exact pair, 1 falls forward
  // to 7 and -1 falls back to 3.
  ExpectError(m.Find("K", 5, 0), 10270);
  ExpectEntry(m.Find("K", 5, 1), "K", 7);
  ExpectEntry(m.Find("K", 5, -1), "K", 3);
  ExpectEntry(m.Find("K", 7, 0), "K", 7);
}

TEST_F(Navigation, FindKeyWithoutDuplicatesIgnoresTheRecordNumberPassed) {
  AddOk(Unique, 12, "APPLE");
  Moves m(fb(), Unique);
  // The 999 passed in is replaced by the stored record number 12, because the key alone identifies
  // the entry here.
  ExpectEntry(m.Find("APPLE", 999, 0), "APPLE", 12);
}

TEST_F(Navigation, FindKeyByDirectionOnAnEmptyIndex) {
  Moves m(fb(), Unique);
  ExpectError(m.Find("X", 0, 0), 10270);
  ExpectError(m.Find("X", 0, 1), 10250);
  ExpectError(m.Find("X", 0, -1), 10260);
}

TEST_F(Navigation, FindKeyFallsBackToTheNeighbours) {
  AddRange(Unique, 10, 50, 10);
  Moves m(fb(), Unique);
  ExpectEntry(m.Find(NumKey(25), 0, 1), NumKey(30), 30);
  ExpectEntry(m.Find(NumKey(25), 0, -1), NumKey(20), 20);
  ExpectError(m.Find(NumKey(55), 0, 1), 10250);
  ExpectError(m.Find(NumKey(5), 0, -1), 10260);
  // A failed FindKey leaves a valid position: on the largest smaller
  // entry, or the reset position when there is none.
  ExpectEntry(m.Next(), NumKey(10), 10);
  ExpectError(m.Find(NumKey(25), 0, 0), 10270);
  ExpectEntry(m.Next(), NumKey(30), 30);
  // The Next above moved the position on to 30, so the failing search is repeated to put it back
  // on 20, from where Prev gives 10.
  ExpectError(m.Find(NumKey(25), 0, 0), 10270);
  ExpectEntry(m.Prev(), NumKey(10), 10);
}

TEST_F(Navigation, SearchKeyFindsTheFirstEntryNotBelowTheKey) {
  Moves m(fb(), Unique);
  ExpectError(m.Search("A"), 10210);  // empty index
  AddRange(Unique, 10, 50, 10);
  ExpectEntry(m.Search(NumKey(30)), NumKey(30), 30);
  // 31 is not stored, so the search settles on the next larger entry, 40. Beyond the last entry,
  // 50, there is nothing to settle on and 10210 results.
  ExpectEntry(m.Search(NumKey(31)), NumKey(40), 40);
  ExpectEntry(m.Search(""), NumKey(10), 10);
  ExpectError(m.Search(NumKey(51)), 10210);
  // After 10210 the position is the reset one, and valid.
  ExpectEntry(m.Next(), NumKey(10), 10);
}

TEST_F(Navigation, SearchKeyLeavesAMatchingKeyAsGiven) {
  const std::string given(60, 'q');
  AddOk(Long, 4, given);  // stored as its first 55 characters
  Moves m(fb(), Long);
  // The 60 characters given match the 55 stored after cutting, and SearchKey then leaves the
  // caller's string alone. FindKey writes the stored key back, so the next line sees the cut one.
  ExpectEntry(m.Search(given), given, 4);
  ExpectEntry(m.Find(given, 0, 0), given.substr(0, 55), 4);
}

TEST_F(Navigation, NextAndPrevWrapAroundThroughTheResetPosition) {
  Add(Unique, 1);
  Moves m(fb(), Unique);
  m.Clear();
  ExpectEntry(m.Next(), NumKey(1), 1);
  // Running off the end reports 10250 once and leaves the reset position, which lies before the
  // first entry and after the last. The following Next therefore starts over at the first.
  ExpectError(m.Next(), 10250);
  ExpectEntry(m.Next(), NumKey(1), 1);
  m.Clear();
  ExpectEntry(m.Prev(), NumKey(1), 1);
  ExpectError(m.Prev(), 10260);
  ExpectEntry(m.Prev(), NumKey(1), 1);
}

TEST_F(Navigation, OnAnEmptyIndexNextAndPrevFindNothing) {
  Moves m(fb(), Unique);
  m.Clear();
  ExpectError(m.Next(), 10250);
  ExpectError(m.Prev(), 10260);
}

TEST_F(Navigation, AWalkCrossesEveryLevelOfADeepTree) {
  constexpr int Count = 4000;  // three levels
  AddRange(Unique, 1, Count);
  Moves m(fb(), Unique);
  m.Clear();
  for (int n = 1; n <= Count; ++n) {
    const Got got = m.Next();
    ASSERT_TRUE(got.ok) << n;
    ASSERT_EQ(got.rec, n);
  }
  ExpectError(m.Next(), 10250);
  ExpectEntry(m.Prev(), NumKey(Count), Count);
  // The Prev above already returned the last entry, so this walk begins at Count - 1.
  for (int n = Count - 1; n >= 1; --n) ASSERT_EQ(m.Prev().rec, n);
  ExpectError(m.Prev(), 10260);
  ExpectEntry(m.Next(), NumKey(1), 1);
  // Turning round in the middle.
  ExpectEntry(m.Find(NumKey(1862), 0, 0), NumKey(1862), 1862);
  ExpectEntry(m.Prev(), NumKey(1861), 1861);
  ExpectEntry(m.Next(), NumKey(1862), 1862);
  ExpectEntry(m.Next(), NumKey(1863), 1863);
}

TEST_F(Navigation, AChangeLosesThePositionOfThatIndexOnly) {
  Add(Unique, 1);
  Add(Unique, 2);
  Add(Dup, 1);
  Moves unique(fb(), Unique);
  Moves dup(fb(), Dup);
  unique.Clear();
  dup.Clear();
  ExpectEntry(unique.Next(), NumKey(1), 1);
  // Adding to Dup invalidates the position of Dup alone. Next then reports 10255 and Prev 10265,
  // unlike the 10250 and 10260 of a walk that reached an end, and the walk in Unique goes on to 2.
  Add(Dup, 2);
  ExpectError(dup.Next(), 10255);
  ExpectError(dup.Prev(), 10265);
  ExpectEntry(unique.Next(), NumKey(2), 2);
  Del(Unique, 2);
  ExpectError(unique.Prev(), 10265);
}

TEST_F(Navigation, WithSeqSearchALostPositionIsFoundAgainFromTheKey) {
  AddRange(Unique, 10, 50, 10);
  // Starts as true so that the false expected below can only come from the call writing it.
  bool enabled = true;
  SeqSearchEnabled(fb(), Unique, enabled);
  EXPECT_FALSE(enabled);  // a new index starts without it
  EnableSeqSearch(fb(), Unique);
  SeqSearchEnabled(fb(), Unique, enabled);
  EXPECT_TRUE(enabled);
  Moves m(fb(), Unique);
  // Hold supplies the entry to resume from, and the change after it makes the index lose its
  // position. With the switch on, the next step searches from the held entry, even if that entry
  // is the one deleted.
  m.Hold(NumKey(30), 30);
  Del(Unique, 30);
  ExpectEntry(m.Next(), NumKey(40), 40);  // the first after the lost key
  m.Hold(NumKey(30), 30);
  Add(Unique, 60);
  ExpectEntry(m.Prev(), NumKey(20), 20);  // the last before it
  m.Hold(NumKey(40), 40);
  Add(Unique, 70);
  ExpectEntry(m.Next(), NumKey(50), 50);  // the entry itself is still there
  m.Hold(NumKey(40), 40);
  Add(Unique, 80);
  // 30 was deleted above, so the entry before 40 is now 20.
  ExpectEntry(m.Prev(), NumKey(20), 20);
  m.Hold(NumKey(5), 5);
  Add(Unique, 90);
  ExpectError(m.Prev(), 10260);
  DisableSeqSearch(fb(), Unique);
  SeqSearchEnabled(fb(), Unique, enabled);
  EXPECT_FALSE(enabled);
  // With the switch off again, the same kind of change ends in 10255 instead of a new search.
  Add(Unique, 100);
  ExpectError(m.Next(), 10255);
}

TEST_F(Navigation, WithSeqSearchAndDuplicatesTheRecordNumberPlacesTheEntry) {
  for (int r = 1; r <= 5; ++r) AddOk(Dup, r * 10, "SAME");
  EnableSeqSearch(fb(), Dup);
  Moves m(fb(), Dup);
  m.Hold("SAME", 30);
  AddOk(Dup, 1, "OTHER");
  ExpectEntry(m.Next(), "SAME", 40);
  // SAME/35 was never stored. Its place is between 30 and 40, so Prev gives 30; adding to OTHER
  // only serves to lose the position.
  m.Hold("SAME", 35);
  AddOk(Dup, 2, "OTHER");
  ExpectEntry(m.Prev(), "SAME", 30);
}

}  // namespace
}  // namespace isam::test
