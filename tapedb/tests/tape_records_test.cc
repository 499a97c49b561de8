#include <cerrno>
#include <functional>
#include <set>

#include "platform/iofault.h"
#include "tapedb/tests/tape_fixture.h"

namespace tapedb::test {
namespace {

// The indexes whose pages or headers were written since the record began.
std::set<int> IndexSectionsWritten() {
  std::set<int> sections;
  // Position 15896 is 11922 plus 3974: one whole index record, then one section, so it belongs to
  // index 2.
  for (const platform::IoEvent& e : platform::IoEvents(IndexFile))
    if (e.op == platform::IoOp::Write) sections.insert(IndexAt(e.position));
  return sections;
}

bool DataFileWritten() { return platform::IoCount(DataFile, platform::IoOp::Write) > 0; }

class TapeRecordsTest : public TapeDatabaseTest {};

TEST_F(TapeRecordsTest, AddedTapesLandInTheirSlotsAndEveryIndexByteForByte) {
  const TapeRecord beatles = TapeOf("the Beatles", "Abbey Road", "Side two");
  const TapeRecord abba = TapeOf("ABBA", "Gold", "");
  MakeDatabase({beatles, abba});
  ASSERT_TRUE(CloseTapeDatabase());

  const std::string data = dir_.Read(DataFile);
  // Slot 0 belongs to the file's header, so two tapes make three slots and record n starts at n
  // times TapeRecLen.
  ASSERT_EQ(data.size(), 3u * TapeRecLen);
  EXPECT_EQ(data.substr(1 * TapeRecLen, TapeRecLen), BytesOf(beatles));
  EXPECT_EQ(data.substr(2 * TapeRecLen, TapeRecLen), BytesOf(abba));

  // Each index is one leaf page (page 1) holding both entries in key order:
  // record number, child page 0, then the key as a counted string.
  struct Entry {
    int32_t rec_num;
    std::string key;
  };
  // In key order, not in the order stored: ABBA comes before THE BEATLES although it is record 2,
  // and the empty side B title comes first.
  const std::vector<Entry> expected[] = {
      {{2, "ABBA"}, {1, "THE BEATLES"}},
      {{1, "Abbey Road"}, {2, "Gold"}},
      {{2, ""}, {1, "Side two"}},
  };
  const std::string index = dir_.Read(IndexFile);
  for (int k = 1; k <= TapeKeyCount; ++k) {
    const size_t header = (k - 1) * IndexPageLen;
    EXPECT_EQ(Int32At(index, header + 16), 1) << "root of index " << k;
    EXPECT_EQ(Int32At(index, header + 22), 2) << "keys in index " << k;
    // Page 1 starts one whole index record into the file: for index 2 that is 11922 + 3974 =
    // 15896.
    const size_t page = IndexRecLen + header;
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte.
    EXPECT_EQ(index.substr(page, 6), std::string("\x02\0\0\0\0\0", 6)) << "index " << k;
    for (size_t i = 0; i < 2; ++i) {
      // An item takes 4 bytes of record number, 4 of child page, 1 of key length and TapeKeyLen of
      // text, which makes TapeKeyLen + 9.
      const size_t item = page + 6 + i * (TapeKeyLen + 9);
      const Entry& e = expected[k - 1][i];
      EXPECT_EQ(Int32At(index, item), e.rec_num) << "index " << k << " item " << i;
      EXPECT_EQ(Int32At(index, item + 4), 0);
      // Only the length byte and the used text are compared, a byte of 4 and then ABBA for
      // instance; what follows in the item is left open.
      EXPECT_EQ(index.substr(item + 8, 1 + e.key.size()), char(e.key.size()) + e.key);
    }
  }
}

TEST_F(TapeRecordsTest, TapesWithTheSameArtistAndTitlesAreAllStored) {
  MakeDatabase({TapeOf("Abba", "Gold", "Gold"), TapeOf("ABBA", "Gold", "Gold")});
  const DatabaseContents contents = Contents();
  EXPECT_EQ(contents.records.size(), 2u);
  // An entry is a key together with its record number, so equal keys do not collide as long as the
  // numbers differ.
  EXPECT_EQ(contents.indexes[1], (std::vector<DatabaseContents::Entry>{{"ABBA", 1}, {"ABBA", 2}}));
  EXPECT_EQ(contents.indexes[3], (std::vector<DatabaseContents::Entry>{{"Gold", 1}, {"Gold", 2}}));
}

// The engine refuses an entry that is already there: planting the new
// tape's key k beforehand makes AddTape fail exactly at key k.
TEST_F(TapeRecordsTest, AddTapeFailingAtAKeyLeavesTheDatabaseAsItWas) {
  const TapeRecord first = TapeOf("First");
  const TapeRecord second = TapeOf("Second", "Second A", "Second B");
  for (int k = 1; k <= TapeKeyCount; ++k) {
    SCOPED_TRACE(k);
    MakeDatabase({first});
    // First is record 1, so the tape added next gets number 2; only an entry with that number
    // collides with its own.
    isam::AddKey(TapeFileblock, k, 2, TapeKey(second, k));
    ASSERT_TRUE(isam::IsamStatus.Ok);
    const DatabaseContents before = Contents();
    ForgetLines();
    EXPECT_FALSE(AddTape(second));
    EXPECT_EQ(isam::IsamStatus.Error, 10230);
    // For k = 3 this means no live record 2 and no entry for it in indexes 1 and 2, while the
    // planted entry stays.
    EXPECT_EQ(Contents(), before);
    EXPECT_TRUE(Lines().empty());
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

TEST_F(TapeRecordsTest, AddTapeWhoseRecordCannotBeWrittenStoresNothing) {
  struct Case {
    int error;
    int16_t engine_error;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {ENOSPC, 10075, {}},  // no text in the add column
      {EBADF, 9904, {"Invalid file descriptor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    MakeDatabase({TapeOf("First")});
    const DatabaseContents before = Contents();
    ForgetLines();
    platform::RecordIo(true);
    platform::FailIoFrom(DataFile, platform::IoOp::Write, 1, c.error);
    EXPECT_FALSE(AddTape(TapeOf("Second")));
    EXPECT_EQ(isam::IsamStatus.Error, c.engine_error);
    // Turned off before Contents, whose closing and opening need working files.
    platform::RecordIo(false);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Contents(), before);
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

TEST_F(TapeRecordsTest, UpdateTapeRewritesTheRecordAndReplacesOnlyChangedKeys) {
  const TapeRecord old_tape = TapeOf("the Beatles", "Abbey Road", "Side two");
  struct Case {
    const char* what;
    std::function<void(TapeRecord&)> edit;
    bool updated;
    std::set<int> indexes_written;
  };
  const Case cases[] = {
      {"nothing", [](TapeRecord&) {}, false, {}},
      {"artist emptied", [](TapeRecord& t) { t.Artist.Set(""); }, false, {}},
      {"a track title", [](TapeRecord& t) { t.SideBTracks[9].Set("Her Majesty"); }, true, {}},
      {"artist case only", [](TapeRecord& t) { t.Artist.Set("THE BEATLES"); }, true, {}},
      {"artist", [](TapeRecord& t) { t.Artist.Set("Beatles, The"); }, true, {1}},
      {"side A title", [](TapeRecord& t) { t.SideATitle.Set("Let It Be"); }, true, {2}},
      {"side B title", [](TapeRecord& t) { t.SideBTitle.Set(""); }, true, {3}},
      {"every key",
       [](TapeRecord& t) {
         t.Artist.Set("Wings");
         t.SideATitle.Set("Band on the Run");
         t.SideBTitle.Set("Jet");
       },
       true,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDatabase({TapeOf("Abba"), old_tape});
    Contents();  // closed and opened again: nothing is dirty
    TapeRecord new_tape = old_tape;
    c.edit(new_tape);
    platform::RecordIo(true);
    EXPECT_EQ(UpdateTape(new_tape, old_tape, 2), c.updated);
    ASSERT_TRUE(CloseTapeDatabase());
    EXPECT_EQ(DataFileWritten(), c.updated);
    EXPECT_EQ(IndexSectionsWritten(), c.indexes_written);
    platform::RecordIo(false);
    ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
    const TapeRecord& expected = c.updated ? new_tape : old_tape;
    EXPECT_EQ(BytesOf(StoredTape(2)), BytesOf(expected));
    for (int k = 1; k <= TapeKeyCount; ++k) {
      const auto entries = IndexEntries(k);
      EXPECT_NE(std::ranges::find(entries, DatabaseContents::Entry{TapeKey(expected, k), 2}), entries.end())
          << "index " << k;
    }
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

enum class Stage { RemovingOld, EnteringNew };

// Taking out the old entry beforehand makes the engine refuse its removal;
// planting the new entry makes it refuse the new one.
TEST_F(TapeRecordsTest, UpdateTapeFailingAtAKeyPutsTheOldTapeBack) {
  const TapeRecord old_tape = TapeOf("Old artist", "Old A", "Old B");
  // All three keys differ from the old ones, so each index has both an entry to remove and one to
  // enter.
  TapeRecord new_tape = TapeOf("New artist", "New A", "New B");
  new_tape.SideATracks[3].Set("A new track");
  for (int k = 1; k <= TapeKeyCount; ++k) {
    for (Stage stage : {Stage::RemovingOld, Stage::EnteringNew}) {
      SCOPED_TRACE(testing::Message() << "key " << k << " stage " << static_cast<int>(stage));
      MakeDatabase({TapeOf("Other"), old_tape});
      if (stage == Stage::RemovingOld)
        isam::DeleteKey(TapeFileblock, k, 2, TapeKey(old_tape, k));
      else
        isam::AddKey(TapeFileblock, k, 2, TapeKey(new_tape, k));
      ASSERT_TRUE(isam::IsamStatus.Ok);
      const DatabaseContents before = Contents();
      EXPECT_FALSE(UpdateTape(new_tape, old_tape, 2));
      // 10220 answers the removal of an entry that is not there, 10230 the entering of one that
      // is.
      EXPECT_EQ(isam::IsamStatus.Error, stage == Stage::RemovingOld ? 10220 : 10230);
      // The spoiled entry is part of the starting state: an old entry taken out stays out, a
      // planted one stays in, and the rest returns.
      EXPECT_EQ(Contents(), before);
      ASSERT_TRUE(CloseTapeDatabase());
    }
  }
}

TEST_F(TapeRecordsTest, DeleteTapeRemovesTheRecordAndItsKeys) {
  const TapeRecord gone = TapeOf("Gone", "Gone A", "");
  MakeDatabase({TapeOf("Kept"), gone});
  EXPECT_TRUE(DeleteTape(gone, 2));
  const DatabaseContents contents = Contents();
  EXPECT_EQ(contents.records.size(), 1u);
  EXPECT_TRUE(contents.records.contains(1));
  for (int k = 1; k <= TapeKeyCount; ++k)
    EXPECT_EQ(contents.indexes[k], (std::vector<DatabaseContents::Entry>{{TapeKey(TapeOf("Kept"), k), 1}}));
}

TEST_F(TapeRecordsTest, DeleteTapeRefusesARecordThatIsNotLive) {
  TapeRecord tape = TapeOf("Tape");
  MakeDatabase({tape});
  Contents();
  // Only this copy is marked; the stored record is still live, so the refusal comes from the tape
  // passed in.
  tape.DeletedLink.Set(-1);
  platform::RecordIo(true);
  EXPECT_FALSE(DeleteTape(tape, 1));
  ASSERT_TRUE(CloseTapeDatabase());
  EXPECT_FALSE(DataFileWritten());
  EXPECT_TRUE(IndexSectionsWritten().empty());
}

TEST_F(TapeRecordsTest, DeleteTapeFailingAtAKeyPutsItsKeysBack) {
  const TapeRecord tape = TapeOf("Tape", "Tape A", "Tape B");
  for (int k = 1; k <= TapeKeyCount; ++k) {
    SCOPED_TRACE(k);
    MakeDatabase({TapeOf("Other"), tape});
    isam::DeleteKey(TapeFileblock, k, 2, TapeKey(tape, k));
    ASSERT_TRUE(isam::IsamStatus.Ok);
    const DatabaseContents before = Contents();
    EXPECT_FALSE(DeleteTape(tape, 2));
    EXPECT_EQ(isam::IsamStatus.Error, 10220);
    EXPECT_EQ(Contents(), before);
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

TEST_F(TapeRecordsTest, DeleteTapeWhoseRecordCannotBeFreedKeepsRecordAndKeys) {
  const TapeRecord tape = TapeOf("Tape", "Tape A", "Tape B");
  MakeDatabase({TapeOf("Other"), tape});
  const DatabaseContents before = Contents();
  // The chain link written into the record's first four bytes fails.
  platform::RecordIo(true);
  isam::PutRec(TapeFileblock, 2, &tape);  // the first change writes the InUse byte
  ASSERT_TRUE(isam::IsamStatus.Ok);
  // With that byte already out, the next write to the data file is the link. Clearing the events
  // starts the count again, so write 1 is that one.
  platform::ClearIoEvents();
  platform::FailIo(DataFile, platform::IoOp::Write, 1, EIO);
  EXPECT_FALSE(DeleteTape(tape, 2));
  EXPECT_FALSE(isam::IsamStatus.Ok);
  const auto events = platform::IoEvents(DataFile);
  const auto failed = std::ranges::find(events, platform::IoOp::Write, &platform::IoEvent::op);
  ASSERT_NE(failed, events.end());
  // Record 2 starts at 2 * 2439 = 4878; four bytes there show that the failure hit the link and
  // not another write.
  EXPECT_EQ(failed->position, 2 * TapeRecLen);
  EXPECT_EQ(failed->bytes, 4u);
  platform::RecordIo(false);
  EXPECT_EQ(Contents(), before);
}

// After a rebuild an empty title has no entry at all; such a tape can still
// be deleted and corrected. A tape stored directly keeps its empty entry.
TEST_F(TapeRecordsTest, EmptyKeysWithoutAnEntryCountAsRemoved) {
  const TapeRecord untitled = TapeOf("Untitled", "", "Side B");
  TapeRecord titled = untitled;
  titled.SideATitle.Set("Now titled");
  for (bool rebuilt : {false, true}) {
    SCOPED_TRACE(rebuilt ? "rebuilt" : "as stored");
    auto prepare = [&] {
      MakeDatabase({untitled});
      if (!rebuilt) return;
      ASSERT_TRUE(CloseTapeDatabase());
      RebuildTapeDatabase("SONDRIX");
      ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
    };
    prepare();
    EXPECT_EQ(IndexEntries(2).size(), rebuilt ? 0u : 1u);
    // In the rebuilt case there is no entry under the empty title; its removal must not end in
    // 10220 as it would for a key with text.
    EXPECT_TRUE(UpdateTape(titled, untitled, 1));
    EXPECT_EQ(IndexEntries(2), (std::vector<DatabaseContents::Entry>{{"Now titled", 1}}));
    ASSERT_TRUE(CloseTapeDatabase());

    prepare();
    EXPECT_TRUE(DeleteTape(untitled, 1));
    const DatabaseContents contents = Contents();
    EXPECT_TRUE(contents.records.empty());
    for (int k = 1; k <= TapeKeyCount; ++k) EXPECT_TRUE(contents.indexes[k].empty()) << k;
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

}  // namespace
}  // namespace tapedb::test
