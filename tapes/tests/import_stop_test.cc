// An import stopped part way, whatever stops it: killed (SIGKILL) at each
// of its file-changing calls and part way through its writes, or sent
// SIGINT, SIGTERM or SIGHUP. Its tapes are in the database together or not
// at all once the database is next opened, the tapes that were there stay
// as they were, and the database is sound.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/iofault.h"
#include "tapedb/tapedb.h"
#include "tapes/commands.h"
#include "tapes/tapes.h"
#include "tapes/tests/tapes_fixture.h"
#include "tests/support/crash_sweep.h"
#include "tests/support/program_session.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;

constexpr int ImportedTapes = 200;
constexpr int Shards = 8;

class ImportStopTest : public TapesTest {
 protected:
  // A database of 20 tapes with 5 of them deleted again, so that the
  // import takes deleted tapes' slots first and then appends.
  // The bulk import's: a database that never held a tape.
  virtual bool StartEmpty() const { return false; }

  void SetUp() override {
    TapesTest::SetUp();
    std::vector<tapedb::TapeRecord> stored;
    for (int i = 0; i < 20; ++i) stored.push_back(TapeOf("Stored " + std::to_string(i), "A", "B"));
    if (StartEmpty()) {
      MakeDatabase({});
    } else {
      MakeDatabase(stored);
      ASSERT_TRUE(tapedb::OpenTapeFiles("SONDRIX"));
      for (int n : {3, 8, 9, 14, 20}) ASSERT_TRUE(tapedb::DeleteTape(stored[static_cast<std::size_t>(n - 1)], n));
      ASSERT_TRUE(tapedb::CloseTapeDatabase());
    }
    std::string file = "Artist,SideATitle,A1,B36\n";
    for (int i = 0; i < ImportedTapes; ++i) {
      const std::string n = std::to_string(i);
      file += "Imported " + n + ",Title " + n + ",first " + n + ",last " + n + "\n";
    }
    dir_.Write("in.csv", file);
    before_ = Tool({"export"}).out;
    for (const std::string& name : dir_.List()) start_[name] = dir_.Read(name);
  }

  void Restore() {
    for (const std::string& name : dir_.List()) std::filesystem::remove(dir_.File(name));
    for (const auto& [name, bytes] : start_) dir_.Write(name, bytes);
  }

  static void Import() {
    std::ostringstream out, err;
    if (RunTapes({"sondrix-tapes", "import", "in.csv"}, out, err) != 0) throw std::runtime_error(err.str());
    testsupport::Mark(1);
  }

  std::string before_;
  std::map<std::string, std::string> start_;

  // The sweep is cut into shards that run side by side: each takes every
  // `shards`-th kill.
  void Sweep(std::size_t shard, std::size_t shards, std::size_t fewest_kills) {
    Restore();
    const auto kills = testsupport::KillPoints(testsupport::ChangingCallsOf(Import));
    ASSERT_GT(kills.size(), fewest_kills);
    Restore();
    ASSERT_TRUE(testsupport::RunInChild(Import).finished);
    const std::string all = Tool({"export"}).out;
    ASSERT_NE(all, before_);
    std::size_t undone = 0;
    for (std::size_t i = shard; i < kills.size(); i += shards) {
      const testsupport::Kill& kill = kills[i];
      SCOPED_TRACE(::testing::PrintToString(kill));
      Restore();
      ASSERT_TRUE(testsupport::RunKilledAt(kill, Import).killed);
      const bool marked = dir_.Exists("SONDRIX.IMP");
      // The next open, as the tool's reading commands and the program make it.
      const ToolRun next = Tool({"export"});
      ASSERT_EQ(next.code, 0) << next;
      EXPECT_TRUE(next.out == before_ || next.out == all) << next.err;
      EXPECT_FALSE(dir_.Exists("SONDRIX.IMP"));
      if (marked && next.out == before_ && next.err.find("was not closed properly") != std::string::npos) {
        ++undone;
        EXPECT_THAT(next.err, HasSubstr("An import into the database was cut short")) << next.err;
      }
      const ToolRun check = Tool({"check"});
      ASSERT_EQ(check.code, 0) << check;
      if (HasFailure()) return;
    }
    EXPECT_GT(undone, 0u);
  }
};

class ImportKillTest : public ImportStopTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImportKillTest, AKilledImportIsInWholeOrNotAtAll) {
  Sweep(static_cast<std::size_t>(GetParam()), Shards, ImportedTapes);
}

INSTANTIATE_TEST_SUITE_P(Shards, ImportKillTest, ::testing::Range(0, Shards));

// The same into a database that never held a tape, which the import fills
// in bulk: appended records, then the indexes built at the end.
class BulkImportStopTest : public ImportStopTest {
 protected:
  bool StartEmpty() const override { return true; }
};

class BulkImportKillTest : public BulkImportStopTest, public ::testing::WithParamInterface<int> {};

TEST_P(BulkImportKillTest, AKilledBulkImportIsInWholeOrNotAtAll) {
  // The batches of records, the mark, the index pages, the close.
  Sweep(static_cast<std::size_t>(GetParam()), 2, 20);
}

INSTANTIATE_TEST_SUITE_P(Shards, BulkImportKillTest, ::testing::Range(0, 2));

// The program's start is the next open too: after an import killed half
// way, it reaches its menu with the tapes that were there and no others.
TEST_F(ImportStopTest, TheProgramTakesOutACutShortImportAtItsStart) {
  const auto kills = testsupport::KillPoints(testsupport::ChangingCallsOf(Import));
  Restore();
  ASSERT_TRUE(testsupport::RunKilledAt(kills[kills.size() / 2], Import).killed);
  ASSERT_TRUE(dir_.Exists("SONDRIX.IMP"));
  testsupport::ProgramSession session(dir_);
  ASSERT_TRUE(session.StartAtMenu());
  ASSERT_TRUE(session.Quit());
  EXPECT_FALSE(dir_.Exists("SONDRIX.IMP"));
  EXPECT_EQ(Tool({"export"}).out, before_);
}

// A signal part way: the import stops at the next tape, takes back what it
// added and says so. The seam sends it after the fifth tape added.
class ImportSignalTest : public ImportStopTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImportSignalTest, ASignalStopsTheImportWithNothingImported) {
  std::size_t last_added = 0;
  SetAfterTapeAdded([&](std::size_t added) {
    last_added = added;
    if (added == 5) std::raise(GetParam());
  });
  const ToolRun run = Tool({"import", "in.csv"});
  SetAfterTapeAdded(nullptr);
  EXPECT_EQ(run.code, 1) << run;
  EXPECT_EQ(last_added, 5u) << "the import went on after the signal";
  EXPECT_THAT(run.err, HasSubstr("in.csv: interrupted: nothing was imported")) << run;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Tool({"export"}).out, before_);
  EXPECT_FALSE(dir_.Exists("SONDRIX.IMP"));
  // The handlers were the import's alone: a later import runs to its end.
  EXPECT_EQ(Tool({"import", "in.csv"}).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ImportSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// A disk that fails every write from some add on: the import cannot take
// its tapes back itself either, and leaves them to the next open, which
// takes them out and says so; check names the import cut short till then.
TEST_F(ImportStopTest, TapesThatCannotBeTakenBackAreTakenOutByTheNextOpen) {
  platform::RecordIo(true);
  platform::FailIoFrom("SONDRIX.DAT", platform::IoOp::Write, 30, EIO);
  const ToolRun run = Tool({"import", "in.csv"});
  platform::RecordIo(false);
  EXPECT_EQ(run.code, 1) << run;
  EXPECT_THAT(run.err, HasSubstr("in.csv: the tapes this import added could not all be taken back here; the next "
                                 "open of the database takes them out: nothing was imported"))
      << run;
  const ToolRun check = Tool({"check"});
  EXPECT_EQ(check.code, 1);
  EXPECT_THAT(check.out, HasSubstr("SONDRIX.IMP: an import was cut short; the next open takes its tapes out"));
  const ToolRun next = Tool({"export"});
  EXPECT_EQ(next.out, before_);
  EXPECT_THAT(next.err, HasSubstr("An import into the database was cut short: the "));
  EXPECT_EQ(Tool({"check"}).code, 0);
}

// A signal part way through the appends of a bulk import: it stops there
// and takes everything out. The seam sends it after the fifth tape.
TEST_F(BulkImportStopTest, ASignalStopsTheBulkImportWithNothingImported) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string before = Files();
    std::size_t last_added = 0;
    SetAfterTapeAdded([&](std::size_t added) {
      last_added = added;
      if (added == 5) std::raise(signal);
    });
    const ToolRun run = Tool({"import", "in.csv"});
    SetAfterTapeAdded(nullptr);
    EXPECT_EQ(run.code, 1) << run;
    EXPECT_EQ(last_added, 5u) << "the import went on after the signal";
    EXPECT_THAT(run.err, HasSubstr("in.csv: interrupted: nothing was imported")) << run;
    EXPECT_EQ(Tool({"export"}).out, before_);
    EXPECT_FALSE(dir_.Exists("SONDRIX.IMP"));
    EXPECT_EQ(Files(), before) << "the files as they were";
  }
  EXPECT_EQ(Tool({"import", "in.csv"}).code, 0);
  EXPECT_NE(Tool({"export"}).out, before_);
}

// Every data write failing from the second batch on: the bulk import
// cannot take its records out itself and leaves them to the next open.
TEST_F(BulkImportStopTest, ABulkImportThatCannotBeTakenOutIsTakenOutByTheNextOpen) {
  platform::RecordIo(true);
  platform::FailIoFrom("SONDRIX.DAT", platform::IoOp::Write, 3, EIO);
  const ToolRun run = Tool({"import", "in.csv"});
  platform::RecordIo(false);
  EXPECT_EQ(run.code, 1) << run;
  EXPECT_THAT(run.err, HasSubstr("could not be added"));
  EXPECT_THAT(run.err, HasSubstr("takes them out: nothing was imported")) << run;
  const ToolRun next = Tool({"export"});
  EXPECT_EQ(next.out, before_);
  EXPECT_EQ(Tool({"check"}).code, 0);
}

}  // namespace
}  // namespace tapes::test
