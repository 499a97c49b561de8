#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/iofault.h"
#include "platform/pause.h"
#include "tapedb/tests/tape_fixture.h"

namespace tapedb::test {
namespace {

std::string Int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  return bytes;
}

std::chrono::microseconds last_pause{};
void RecordPause(std::chrono::microseconds length) { last_pause = length; }

// What the start says after it has repaired a database.
constexpr const char* Rebuilt = "The database was made again from its data file.";

class TapeOpenTest : public TapeDatabaseTest {
 protected:
  // OpenTapeDatabase from a clean slate of lines; the exit code when it
  // ended the program.
  std::optional<int> Open(std::string_view name = "SONDRIX") {
    ForgetLines();
    return EndCodeOf([&] { OpenTapeDatabase(name); });
  }
  // Bytes patched into one of the files, and the lines the open writes.
  struct PatchCase {
    const char* what;
    std::string_view file;
    size_t offset;
    std::string bytes;
    TextLines lines;
  };
  void Patch(std::string_view file, size_t offset, std::string_view bytes) {
    std::string contents = dir_.Read(file);
    contents.replace(offset, bytes.size(), bytes);
    dir_.Write(file, contents);
  }
};

TEST_F(TapeOpenTest, FirstStartCreatesAnEmptyDatabaseOfTheTapeShape) {
  ForgetLines();
  EXPECT_EQ(EndCodeOf([] { OpenTapeDatabase("SONDRIX"); }), std::nullopt);
  EXPECT_EQ(Lines(), (TextLines{"Unable to find files", "Creating new data and index files"}));
  ASSERT_NE(TapeFileblock, nullptr);
  EXPECT_EQ(isam::UsedRecCount(TapeFileblock), 0);
  std::string data(TapeRecLen, '\0');
  data[20] = 1;
  EXPECT_EQ(dir_.Read(DataFile), data);
  EXPECT_EQ(dir_.Read(IndexFile), std::string(IndexRecLen, '\0'));

  ASSERT_TRUE(CloseTapeDatabase());
  // FirstFree, NumberFree, NumRec, RecLen, KeyCount, InUse.
  data.replace(
      0, 21,
      Int32Bytes(-1) + Int32Bytes(0) + Int32Bytes(0) + Int32Bytes(TapeRecLen) + Int32Bytes(3) + std::string(1, '\0'));
  EXPECT_EQ(dir_.Read(DataFile), data);
  std::string index(IndexRecLen, '\0');
  for (size_t k = 0; k < 3; ++k)  // FirstFree, NumberFree, NumPages, PageLen, Root, AllowDup
    index.replace(k * IndexPageLen, 21,
                  Int32Bytes(-1) + Int32Bytes(0) + Int32Bytes(0) + Int32Bytes(IndexPageLen) + Int32Bytes(0) +
                      std::string(1, '\1'));
  EXPECT_EQ(dir_.Read(IndexFile), index);
}

TEST_F(TapeOpenTest, AnExistingDatabaseOpensWithoutAWord) {
  MakeDatabase({TapeOf("Tape")});
  ASSERT_TRUE(CloseTapeDatabase());
  EXPECT_EQ(Open(), std::nullopt);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(isam::UsedRecCount(TapeFileblock), 1);
}

TEST_F(TapeOpenTest, NamesAreCutToEightCharacters) {
  ASSERT_TRUE(CreateTapeFiles("TAPESLONGER"));
  ASSERT_TRUE(CloseTapeDatabase());
  EXPECT_EQ(dir_.List(), (TextLines{"TAPESLON.DAT", "TAPESLON.IX", "TAPESLON.JNL", "TAPESLON.LCK"}));
  EXPECT_TRUE(OpenTapeFiles("TAPESLONGEST"));
}

TEST_F(TapeOpenTest, FilesThatCannotBeCreatedEndTheProgram) {
  EXPECT_EQ(Open("nodir/T"), 0);
  EXPECT_EQ(Lines(), (TextLines{"Unable to find files", "Creating new data and index files", "Unable to create file",
                                "Invalid path specified"}));
  EXPECT_EQ(TapeFileblock, nullptr);
}

TEST_F(TapeOpenTest, FilesThatCannotBeOpenedEndTheProgramWithTheOpenMessage) {
  // clang-format off
  const PatchCase cases[] = {
      {"key count over 100", DataFile, 16, std::string(1, '\xC8'),
       {"Number of keys exceeds 30 or unrecognized READ error"}},
      // 10120 has no text of the program's own: the engine's is written.
      {"records of another length", DataFile, 12, Int32Bytes(5000),
       {"10120 : KeyLen or PageSize incompatible with Fileblock"}},
  };
  // clang-format on
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDatabase({TapeOf("Tape")});
    ASSERT_TRUE(CloseTapeDatabase());
    Patch(c.file, c.offset, c.bytes);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(TapeFileblock, nullptr);
  }
}

// The system's refusals of the files are told as what they are, at the
// open and at the create alike, not as the engine's "lock violation".
TEST_F(TapeOpenTest, RefusedFilesAreToldAsAccessDenied) {
  const std::string denied = "Access denied: this user may not change the database files or their folder.";
  for (int error : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(error);
    MakeDatabase({TapeOf("Tape")});
    ASSERT_TRUE(CloseTapeDatabase());
    platform::RecordIo(true);
    platform::FailIo(DataFile, platform::IoOp::Open, 1, error);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Lines(), (TextLines{denied}));
    platform::FailIo("NEW.IX", platform::IoOp::Create, 1, error);
    EXPECT_EQ(Open("NEW"), 0);
    EXPECT_EQ(Lines(), (TextLines{"Unable to find files", "Creating new data and index files", "Unable to create file",
                                  denied}));
    platform::RecordIo(false);
    EXPECT_EQ(TapeFileblock, nullptr);
  }
}

// The journal's room is taken when the database is first made and kept:
// a full disk then stops no open and no delete. Only an open that has to
// make the journal again fails, and says why.
TEST_F(TapeOpenTest, AFullDiskStopsOnlyAnOpenThatMustMakeTheJournal) {
  MakeDatabase({TapeOf("First"), TapeOf("Second")});
  ASSERT_TRUE(CloseTapeDatabase());
  platform::FailDiskFrom(1, ENOSPC);
  EXPECT_EQ(Open(), std::nullopt);
  EXPECT_TRUE(DeleteTape(StoredTape(1), 1));
  ASSERT_TRUE(CloseTapeDatabase());
  std::filesystem::remove(JournalFile);
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Lines(), TextLines{"The disk is full: free some space on it, then try again."});
  EXPECT_EQ(TapeFileblock, nullptr);
  platform::LiftDiskFault();
  EXPECT_EQ(Open(), std::nullopt);
  EXPECT_EQ(isam::UsedRecCount(TapeFileblock), 1);
}

// An index file the system refuses is not damage: told as access denied,
// with nothing renamed, erased or rebuilt.
TEST_F(TapeOpenTest, ARefusedIndexFileIsToldAndLeftAlone) {
  MakeDatabase({TapeOf("Tape")});
  ASSERT_TRUE(CloseTapeDatabase());
  const std::string data = dir_.Read(DataFile), index = dir_.Read(IndexFile);
  platform::RecordIo(true);
  platform::FailIoFrom(IndexFile, platform::IoOp::Open, 1, EACCES);
  EXPECT_EQ(Open(), 0);
  platform::RecordIo(false);
  EXPECT_EQ(Lines(), (TextLines{"Access denied: this user may not change the database files or their folder."}));
  EXPECT_EQ(dir_.List(), (TextLines{"SONDRIX.DAT", "SONDRIX.IX", "SONDRIX.JNL", "SONDRIX.LCK"}));
  EXPECT_EQ(dir_.Read(DataFile), data);
  EXPECT_EQ(dir_.Read(IndexFile), index);
}

// A save file that no rebuild left, beside a sound database: the user is
// told, the database opens as it is, and neither the start nor the menu's
// rebuild takes the save file or touches the database. A database that
// needs the rebuild cannot be opened beside it.
TEST_F(TapeOpenTest, AStraySaveFileIsToldAndLeftAlone) {
  const TextLines told = {"SONDRIX.SAV was found beside the database, but no rebuild of it was under way.",
                          "It was left as it is: move it away before rebuilding the database."};
  for (const size_t size : {size_t{100}, size_t{50'000}}) {
    SCOPED_TRACE(size);
    MakeDatabase({TapeOf("First"), TapeOf("Second")});
    const DatabaseContents whole = Contents();
    ASSERT_TRUE(CloseTapeDatabase());
    const std::string stray(size, '\x5a');
    dir_.Write(SaveFile, stray);
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_EQ(Lines(), told);
    EXPECT_EQ(Contents(), whole);
    ASSERT_TRUE(CloseTapeDatabase());
    ForgetLines();
    EXPECT_EQ(EndCodeOf([] { RebuildTapeDatabase("SONDRIX"); }), std::nullopt);
    EXPECT_EQ(Lines(), TextLines{"The database was not rebuilt."});
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_EQ(Contents(), whole);
    ASSERT_TRUE(CloseTapeDatabase());
    EXPECT_EQ(dir_.Read(SaveFile), stray);
  }
  Patch(DataFile, 20, "\x01");  // not closed properly: to be rebuilt
  const std::string data = dir_.Read(DataFile);
  EXPECT_EQ(Open(), 0);
  TextLines expected = told;
  expected.push_back("Index file not properly closed last session");
  expected.push_back("The database cannot be repaired while SONDRIX.SAV is beside it.");
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(dir_.Read(DataFile), data);
}

// The menu's rebuild of a data file with damage inside (a deleted slot's
// link out of range, or the file cut short of the records it counts),
// killed just after the data file became the save file: the next start
// finishes that rebuild, every live tape it can read recovered.
TEST_F(TapeOpenTest, ARebuildKilledAfterSettingDamagedDataAsideIsFinished) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int live;
  };
  const Case cases[] = {
      {"a deleted slot's link out of range",
       [](std::string& data) { data.replace(2 * TapeRecLen, 4, Int32Bytes(999999)); }, 4},
      {"cut short of its last record", [](std::string& data) { data.resize(data.size() - TapeRecLen / 2); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDatabase(NumberedTapes(5));
    ASSERT_TRUE(DeleteTape(NumberedTape(1), 2));
    ASSERT_TRUE(CloseTapeDatabase());
    std::string data = dir_.Read(DataFile);
    c.damage(data);
    data[20] = 2;  // what the rebuild leaves on the data file it renames
    std::filesystem::remove(dir_.File(DataFile));
    dir_.Write(SaveFile, data);
    ForgetLines();
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_EQ(Lines(), TextLines{});
    EXPECT_FALSE(dir_.Exists(SaveFile));
    EXPECT_EQ(isam::UsedRecCount(TapeFileblock), c.live);
    EXPECT_EQ(LiveTapesWithTheirKeys().size(), static_cast<size_t>(c.live));
  }
}

// A damaged index file is made again from the data file; the old one is
// kept aside until that has succeeded, and then goes.
TEST_F(TapeOpenTest, ADamagedIndexFileIsRebuiltWithTheOldOneKeptAside) {
  MakeDatabase({TapeOf("First"), TapeOf("Second")});
  const DatabaseContents whole = Contents();
  ASSERT_TRUE(CloseTapeDatabase());
  const std::string index = dir_.Read(IndexFile);
  dir_.Write(IndexFile, std::string(index.size(), '\0'));
  // The rebuild fails: the damaged index is where it was put aside.
  platform::RecordIo(true);
  platform::FailIo(DataFile, platform::IoOp::Rename, 1, EIO);
  EXPECT_EQ(Open(), 0);
  platform::RecordIo(false);
  EXPECT_EQ(dir_.Read("SONDRIX.OIX"), std::string(index.size(), '\0'));
  // The next start finds no index file and makes it.
  EXPECT_EQ(Open(), std::nullopt);
  EXPECT_FALSE(dir_.Exists("SONDRIX.OIX"));
  EXPECT_EQ(Contents(), whole);
  ASSERT_TRUE(CloseTapeDatabase());
  dir_.Write(IndexFile, std::string(index.size(), '\0'));
  EXPECT_EQ(Open(), std::nullopt);
  EXPECT_EQ(Lines().back(), "The database was made again from its data file.");
  EXPECT_FALSE(dir_.Exists("SONDRIX.OIX"));
  EXPECT_EQ(Contents(), whole);
}

// Another program's hold on the data file, as a second copy of Sondrix
// keeps it: an exclusive lock of an open of its own.
class OtherProgramsHold {
 public:
  explicit OtherProgramsHold(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~OtherProgramsHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// While the tape layer has the database open, or rebuilds it, no other
// program can hold it, nor after a close that keeps it for a reopen;
// one that holds its lock file or its data file (a reader that cannot make
// the lock file) keeps every operation of the tape layer out, with a
// result of its own, and nothing in the files changes.
TEST_F(TapeOpenTest, ADatabaseHeldByAnotherProgramIsInUse) {
  MakeDatabase({TapeOf("Tape")});
  for (std::string_view file : {DataFile, LockFile}) {
    EXPECT_FALSE(OtherProgramsHold(dir_.File(file)).Held()) << file << " of the open database is not held";
  }
  ASSERT_TRUE(CloseTapeDatabase(AfterClose::KeepHeld));
  EXPECT_FALSE(OtherProgramsHold(dir_.File(LockFile)).Held()) << "a close before a rebuild or a reopen lets go";
  ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
  ASSERT_TRUE(CloseTapeDatabase());
  for (std::string_view file : {DataFile, LockFile}) {
    EXPECT_TRUE(OtherProgramsHold(dir_.File(file)).Held()) << file << " of the closed database is still held";
  }
  const std::string data = dir_.Read(DataFile), index = dir_.Read(IndexFile);
  const std::string in_use = "The database is in use by another copy of Sondrix.";
  struct Case {
    const char* what;
    std::function<bool()> operation;
    TextLines lines;
  };
  const Case cases[] = {
      {"open", [] { return OpenTapeFiles("SONDRIX"); }, {}},
      {"create", [] { return CreateTapeFiles("SONDRIX"); }, {}},
      {"open or create", [] { return TryOpenTapeDatabase("SONDRIX"); }, {in_use}},
  };
  for (std::string_view file : {DataFile, LockFile}) {
    OtherProgramsHold other(dir_.File(file));
    ASSERT_TRUE(other.Held());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " with " + std::string(file) + " held");
      ForgetLines();
      EXPECT_FALSE(c.operation());
      EXPECT_TRUE(DatabaseInUse());
      EXPECT_EQ(Lines(), c.lines);
      EXPECT_EQ(TapeFileblock, nullptr);
    }
    ForgetLines();
    EXPECT_EQ(EndCodeOf([] { RebuildTapeDatabase("SONDRIX"); }), 0);
    EXPECT_EQ(Lines(), (TextLines{in_use}));
    EXPECT_EQ(dir_.Read(DataFile), data);
    EXPECT_EQ(dir_.Read(IndexFile), index);
  }
  // A save file beside the database is the old data of a rebuild under
  // way: a hold on it keeps the database in use too.
  dir_.Write("SONDRIX.SAV", data);
  {
    OtherProgramsHold other(dir_.File("SONDRIX.SAV"));
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(TryOpenTapeDatabase("SONDRIX"));
    EXPECT_TRUE(DatabaseInUse());
  }
  std::filesystem::remove(dir_.File("SONDRIX.SAV"));
  EXPECT_TRUE(TryOpenTapeDatabase("SONDRIX"));
  EXPECT_FALSE(DatabaseInUse());
}

// The database name screen goes back to the database it had when a new
// one fails: the same messages, but the program goes on.
TEST_F(TapeOpenTest, TryOpenReportsWhatOpenWouldEndOn) {
  MakeDatabase({TapeOf("Tape")});
  ASSERT_TRUE(CloseTapeDatabase());
  Patch(DataFile, 16, std::string(1, '\xC8'));
  struct Case {
    std::string_view name;
    TextLines lines;
  };
  const Case cases[] = {
      {"nodir/T",
       {"Unable to find files", "Creating new data and index files", "Unable to create file",
        "Invalid path specified"}},
      {"SONDRIX", {"Number of keys exceeds 30 or unrecognized READ error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetLines();
    bool opened = true;
    EXPECT_EQ(EndCodeOf([&] { opened = TryOpenTapeDatabase(c.name); }), std::nullopt);
    EXPECT_FALSE(opened);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(TapeFileblock, nullptr);
  }
  ForgetLines();
  EXPECT_TRUE(TryOpenTapeDatabase("NEW"));
  EXPECT_EQ(Lines(), (TextLines{"Unable to find files", "Creating new data and index files"}));
}

// A run that ended without closing leaves the InUse byte set or the index
// file behind; the data alone is enough to rebuild the indexes.
TEST_F(TapeOpenTest, ADatabaseNotClosedProperlyIsRebuiltAndOpened) {
  const TapeRecord first = TapeOf("First"), second = TapeOf("Second", "", "B");
  const TapeRecord third = TapeOf("Third");
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<TapeRecord> tapes;
  };
  const Case cases[] = {
      {"data file in use", [&] { Patch(DataFile, 20, "\1"); }, {first, second}},
      {"index file missing", [&] { std::filesystem::remove(IndexFile); }, {first, second}},
      {"changed and never closed",
       [&] {
         // The header on disk is the one of the last close, from before the
         // third tape was added; only the InUse byte was written since.
         const std::string header = dir_.Read(DataFile).substr(0, 21);
         ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
         ASSERT_TRUE(AddTape(third));
         ASSERT_TRUE(CloseTapeDatabase());
         Patch(DataFile, 0, header);
         Patch(DataFile, 20, "\1");
       },
       {first, second, third}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDatabase({first, second});
    ASSERT_TRUE(CloseTapeDatabase());
    c.damage();
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_EQ(Lines(), (TextLines{"Index file not properly closed last session", Rebuilt}));
    ASSERT_NE(TapeFileblock, nullptr);
    DatabaseContents expected;
    for (int32_t n = 1; n <= static_cast<int32_t>(c.tapes.size()); ++n) {
      const TapeRecord& tape = c.tapes[n - 1];
      expected.records[n] = BytesOf(tape);
      for (int k = 1; k <= TapeKeyCount; ++k)
        if (!TapeKey(tape, k).empty()) expected.indexes[k].emplace_back(TapeKey(tape, k), n);
    }
    for (int k = 1; k <= TapeKeyCount; ++k) std::ranges::sort(expected.indexes[k]);
    EXPECT_EQ(Contents(), expected);
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

// Header values that cannot be, or an index file that is not one: the
// engine's line, then the repair from the records, as for a database not
// closed properly, and a line that says so.
TEST_F(TapeOpenTest, ADamagedHeaderIsRebuiltAndOpened) {
  const std::string rebuilt = Rebuilt;
  // clang-format off
  const PatchCase cases[] = {
      {"more free records than records", DataFile, 4, Int32Bytes(3),
       {"10430 : Data file or header corrupt", rebuilt}},
      {"pages past the end of the index file", IndexFile, IndexPageLen + 8, Int32Bytes(9),
       {"Index file not properly closed last session", rebuilt}},
      {"page length of no key length", IndexFile, 12, Int32Bytes(1000),
       {"10120 : KeyLen or PageSize incompatible with Fileblock", rebuilt}},
      {"index headers of zeros", IndexFile, 0, std::string(IndexRecLen, '\0'),
       {"10120 : KeyLen or PageSize incompatible with Fileblock", rebuilt}},
  };
  // clang-format on
  const std::vector<TapeRecord> tapes = {TapeOf("First"), TapeOf("Second")};
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDatabase(tapes);
    const DatabaseContents whole = Contents();
    ASSERT_TRUE(CloseTapeDatabase());
    Patch(c.file, c.offset, c.bytes);
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_EQ(Lines(), c.lines);
    ASSERT_NE(TapeFileblock, nullptr);
    EXPECT_EQ(Contents(), whole);
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

// A damaged index page met while the program runs: the operation fails and
// says so, the close leaves the database marked, and the next start
// rebuilds it from the records.
TEST_F(TapeOpenTest, DamageFoundWhileRunningIsRepairedAtTheNextStart) {
  const std::vector<TapeRecord> tapes = {TapeOf("First"), TapeOf("Second")};
  MakeDatabase(tapes);
  const DatabaseContents whole = Contents();
  ASSERT_TRUE(CloseTapeDatabase());
  // The length byte of the first key on the artist index's root page
  // (page 1 of index 1: items from byte 6, the key 8 bytes into an item).
  Patch(IndexFile, IndexRecLen + 6 + 8, std::string(1, '\xC8'));
  ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
  ForgetLines();
  EXPECT_FALSE(DeleteTape(StoredTape(1), 1));
  EXPECT_EQ(Lines(), TextLines{"10010 : Index file probably corrupt"});
  ForgetLines();
  EXPECT_FALSE(CloseTapeDatabase());
  EXPECT_EQ(Lines(), TextLines{"Unable to close fileblock"});
  EXPECT_EQ(Open(), std::nullopt);
  EXPECT_EQ(Lines(), (TextLines{"Index file not properly closed last session", Rebuilt}));
  EXPECT_EQ(Contents(), whole);
  ASSERT_TRUE(CloseTapeDatabase());
}

TEST_F(TapeOpenTest, ARepairThatFailsEndsTheProgramAfterTheEnginesMessage) {
  MakeDatabase({TapeOf("Tape")});
  ASSERT_TRUE(CloseTapeDatabase());
  std::filesystem::remove(IndexFile);
  platform::SetPauseSleeper(RecordPause);
  last_pause = {};
  platform::RecordIo(true);
  platform::FailIo(DataFile, platform::IoOp::Rename, 1, EACCES);
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Lines(), (TextLines{"Index file not properly closed last session", "10410 : Data file not found"}));
  EXPECT_EQ(last_pause, platform::PauseLength(100'000));
  EXPECT_EQ(TapeFileblock, nullptr);
}

// A rebuild that stopped after setting the old data aside: the save file
// holds every tape, the data file beside it (if any) only some.
TEST_F(TapeOpenTest, ARebuildCutShortIsFinishedBeforeTheOpen) {
  const std::vector<TapeRecord> tapes = {TapeOf("First"), TapeOf("Second"), TapeOf("Third")};
  for (bool half_built : {true, false}) {
    SCOPED_TRACE(half_built ? "half-built data file" : "no data file");
    MakeDatabase(tapes);
    const DatabaseContents whole = Contents();
    ASSERT_TRUE(CloseTapeDatabase());
    // Set aside as the rebuild sets it: with its InUse byte at 2.
    std::string saved = dir_.Read(DataFile);
    saved[20] = 2;
    dir_.Write(SaveFile, saved);
    std::filesystem::remove(DataFile);
    std::filesystem::remove(IndexFile);
    if (half_built) {
      MakeDatabase({tapes[0]});
      ASSERT_TRUE(CloseTapeDatabase());
      std::string half = dir_.Read(DataFile);
      half[20] = 1;  // the rebuild's new data file stays marked in use
      dir_.Write(DataFile, half);
    }
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(dir_.Exists(SaveFile));
    EXPECT_EQ(Contents(), whole);
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

TEST_F(TapeOpenTest, CloseFailuresAreReportedAndTheProgramGoesOn) {
  EXPECT_FALSE(CloseTapeDatabase());
  EXPECT_EQ(Lines(), TextLines{"Fileblock not open"});

  MakeDatabase({TapeOf("Tape")});
  ForgetLines();
  platform::RecordIo(true);
  platform::FailIoFrom(IndexFile, platform::IoOp::Write, 1, EIO);
  EXPECT_FALSE(CloseTapeDatabase());
  EXPECT_EQ(isam::IsamStatus.Error, 10160);
  EXPECT_EQ(Lines(), TextLines{"Unable to close fileblock"});
  EXPECT_EQ(TapeFileblock, nullptr);
}

TEST_F(TapeOpenTest, RebuildPacksTheRecordsAndEntersOnlyNonEmptyKeys) {
  std::vector<TapeRecord> tapes;
  for (const char* artist : {"One", "two", "Three", "four", "Five"}) tapes.push_back(TapeOf(artist));
  tapes[4].SideBTitle.Set("");
  MakeDatabase(tapes);
  ASSERT_TRUE(DeleteTape(tapes[1], 2));
  ASSERT_TRUE(DeleteTape(tapes[3], 4));
  ASSERT_TRUE(CloseTapeDatabase());
  ForgetLines();
  EXPECT_EQ(EndCodeOf([] { RebuildTapeDatabase("SONDRIX"); }), std::nullopt);
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(dir_.Exists(SaveFile));
  ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
  const DatabaseContents contents = Contents();
  EXPECT_EQ(contents.records,
            (std::map<int32_t, std::string>{{1, BytesOf(tapes[0])}, {2, BytesOf(tapes[2])}, {3, BytesOf(tapes[4])}}));
  using Entries = std::vector<DatabaseContents::Entry>;
  EXPECT_EQ(contents.indexes[1], (Entries{{"FIVE", 3}, {"ONE", 1}, {"THREE", 2}}));
  EXPECT_EQ(contents.indexes[3], (Entries{{"Side B", 1}, {"Side B", 2}}));
}

TEST_F(TapeOpenTest, ARebuildThatFailsEndsTheProgramAfterAPause) {
  platform::SetPauseSleeper(RecordPause);
  last_pause = {};
  ForgetLines();
  EXPECT_EQ(EndCodeOf([] { RebuildTapeDatabase("NONE"); }), 0);
  EXPECT_EQ(Lines(), TextLines{"10410 : Data file not found"});
  EXPECT_EQ(last_pause, platform::PauseLength(100'000));
}

}  // namespace
}  // namespace tapedb::test
