// The engine's side: the steps through the tape database, as the program
// itself drives it. Each step opens the database and closes it again, so
// that its changes are in the files when its clock stops.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/sides.h"
#include "isam/errors.h"
#include "isam/isam.h"
#include "isam/page_stack.h"
#include "platform/dosfile.h"
#include "tapedb/tapedb.h"

namespace bench {
namespace {

constexpr std::string_view DatabaseName = "SONDRIX";

void Require(bool ok, std::string_view what) {
  if (ok) return;
  Abandon("engine", std::string(what) + " failed with engine error " + std::to_string(isam::IsamStatus.Error));
}

void RequireEngine(std::string_view what) { Require(isam::IsamStatus.Ok, what); }

void Open() { tapedb::OpenTapeDatabase(DatabaseName); }

void Close() { Require(tapedb::CloseTapeDatabase(), "CloseTapeDatabase"); }

// Closes the running clock's database, noting first, off the clock, the
// file pages its mappings hold.
void CloseNotingMapped(StepClock& clock) {
  clock.Stop();
  clock.NoteMapped();
  clock.Start();
  Close();
}

// The old data's pages and blocks are freed on a thread while the user
// goes on; the floor and SQLite free theirs inline, so the clock waits for
// it too and the user's wait is noted beside it.
void AwaitTeardown(StepClock& clock) {
  clock.Stop();
  clock.NoteUserWait();
  clock.Start();
  platform::DosAwaitErasedCloses();
  clock.Stop();
}

void Add(const Workload& workload, StepClock& clock) {
  clock.Start();
  Require(tapedb::CreateTapeFiles(DatabaseName), "CreateTapeFiles");
  clock.Stop();
  OverTapes(workload, clock,
            [](int32_t, const tapedb::TapeRecord& tape) { Require(tapedb::AddTape(tape), "AddTape"); });
  clock.Start();
  Close();
  clock.Stop();
}

// Every tape in artist order, on the open database.
void WalkOpen(WalkTally& tally) {
  tapedb::TapeRecord tape;
  int32_t rec_num = 0;
  std::string key;
  isam::ClearKey(tapedb::TapeFileblock, tapedb::ArtistKey);
  for (;;) {
    isam::NextKey(tapedb::TapeFileblock, tapedb::ArtistKey, rec_num, key);
    if (!isam::IsamStatus.Ok && isam::IsamStatus.Error == isam::kNoLargerKey) break;
    RequireEngine("NextKey");
    isam::GetRec(tapedb::TapeFileblock, rec_num, &tape);
    RequireEngine("GetRec");
    tally.Visit(rec_num);
  }
}

void Walk(StepClock& clock, SideRun& run) {
  clock.Start();
  Open();
  WalkOpen(run.walk);
  CloseNotingMapped(clock);
  clock.Stop();
}

// As a user who browses the list twice meets it: the second walk of one
// open, its pages and mapping already in place.
void WalkAgain(StepClock& clock, SideRun& run) {
  Open();
  WalkTally first;
  WalkOpen(first);
  clock.Start();
  WalkOpen(run.walk_again);
  clock.Stop();
  clock.NoteMapped();
  Close();
}

void Lookups(const Workload& workload, StepClock& clock, SideRun& run) {
  clock.Start();
  Open();
  clock.Stop();
  tapedb::TapeRecord tape;
  OverLookups(workload, clock, [&](int32_t, std::string& key) {
    int32_t rec_num = 0;
    isam::SearchKey(tapedb::TapeFileblock, tapedb::ArtistKey, rec_num, key);
    RequireEngine("SearchKey");
    isam::GetRec(tapedb::TapeFileblock, rec_num, &tape);
    RequireEngine("GetRec");
    run.lookup_fold = Fold(run.lookup_fold, rec_num);
  });
  clock.Start();
  CloseNotingMapped(clock);
  clock.Stop();
}

// While it lives, standard output goes nowhere: the search tells the user
// there that the index ran out, which is no part of the table.
class QuietOutput {
 public:
  QuietOutput() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    ::close(nowhere);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_;
};

// As the search by artist walks: from the start of the artist index, one
// FindNextTape after another until none is left.
void Search(StepClock& clock, SideRun& run) {
  const QuietOutput quiet;
  clock.Start();
  Open();
  tapedb::TapeRecord tape{};
  int32_t rec_num = 0;
  isam::ClearKey(tapedb::TapeFileblock, tapedb::ArtistKey);
  for (;;) {
    std::string search(UnknownArtist);
    if (!tapedb::FindNextTape(tape, tapedb::ArtistKey, rec_num, search)) break;
    ++run.search_found;
  }
  Require(isam::IsamStatus.Error == isam::kNoLargerKey, "FindNextTape");
  Close();
  clock.Stop();
}

// As the program updates: the tape is read, changed and stored again.
void Update(const Workload& workload, StepClock& clock) {
  clock.Start();
  Open();
  tapedb::TapeRecord old_tape;
  tapedb::TapeRecord new_tape;
  for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
    isam::GetRec(tapedb::TapeFileblock, i, &old_tape);
    RequireEngine("GetRec");
    new_tape = old_tape;
    ChangeForUpdate(new_tape);
    Require(tapedb::UpdateTape(new_tape, old_tape, i), "UpdateTape");
  }
  CloseNotingMapped(clock);
  clock.Stop();
}

// As the program deletes: the tape is read, then deleted with its keys.
void Delete(const Workload& workload, StepClock& clock) {
  clock.Start();
  Open();
  tapedb::TapeRecord tape;
  for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
    if (!DeletedTape(i)) continue;
    isam::GetRec(tapedb::TapeFileblock, i, &tape);
    RequireEngine("GetRec");
    Require(tapedb::DeleteTape(tape, i), "DeleteTape");
  }
  CloseNotingMapped(clock);
  clock.Stop();
}

void Rebuild(StepClock& clock) {
  clock.Start();
  tapedb::RebuildTapeDatabase(DatabaseName);
  AwaitTeardown(clock);
}

// As the menu's "Rebuild database" runs it on the open database; it
// leaves the database open again.
void MenuRebuild(StepClock& clock) {
  Open();
  clock.Start();
  Close();
  tapedb::RebuildTapeDatabase(DatabaseName);
  Open();
  AwaitTeardown(clock);
  Close();
}

// Every record read back and compared, and every index walked, off the
// clock.
void Check(const Contents& contents, Stage stage) {
  Open();
  const std::vector<int32_t> tapes = contents.Tapes(stage);
  if (isam::UsedRecCount(tapedb::TapeFileblock) != static_cast<int32_t>(tapes.size())) {
    CountMismatch("engine", stage);
  }
  CheckRecords("engine", contents, stage, Numbering::Packed, [](int32_t rec_num, tapedb::TapeRecord& tape) {
    isam::GetRec(tapedb::TapeFileblock, rec_num, &tape);
    return isam::IsamStatus.Ok;
  });
  for (int k = 1; k <= tapedb::TapeKeyCount; ++k) {
    IndexCheck index("engine", contents, k, stage, Numbering::Packed);
    int32_t rec_num = 0;
    std::string key;
    isam::ClearKey(tapedb::TapeFileblock, k);
    for (;;) {
      isam::NextKey(tapedb::TapeFileblock, k, rec_num, key);
      if (!isam::IsamStatus.Ok && isam::IsamStatus.Error == isam::kNoLargerKey) break;
      RequireEngine("NextKey");
      index.Entry(key, rec_num);
    }
    index.End();
  }
  Close();
}

// SQLite's page cache goes with its connection at the end of every step;
// the PageStack's memory is given back too, so that every step of every
// side starts with its cache to be filled and its memory to be had.
template <class Step>
StepResult MeasureFresh(Step&& step) {
  isam::ReleasePageStack();
  tapedb::InitTapeCache();
  return Measure(step);
}

}  // namespace

void EngineAdd(const Workload& workload, StepClock& clock) { Add(workload, clock); }
void EngineWalk(StepClock& clock, SideRun& run) { Walk(clock, run); }

SideRun RunEngine(const Workload& workload, const Contents& contents) {
  const ScratchDirectory scratch;
  SideRun run;
  run.steps[AddStep] = MeasureFresh([&](StepClock& clock) { Add(workload, clock); });
  run.steps[WalkStep] = MeasureFresh([&](StepClock& clock) { Walk(clock, run); });
  run.steps[WalkAgainStep] = MeasureFresh([&](StepClock& clock) { WalkAgain(clock, run); });
  run.steps[LookupStep] = MeasureFresh([&](StepClock& clock) { Lookups(workload, clock, run); });
  run.steps[SearchStep] = MeasureFresh([&](StepClock& clock) { Search(clock, run); });
  run.steps[UpdateStep] = MeasureFresh([&](StepClock& clock) { Update(workload, clock); });
  Check(contents, Stage::Updated);
  run.steps[DeleteStep] = MeasureFresh([&](StepClock& clock) { Delete(workload, clock); });
  run.steps[MenuRebuildStep] = MeasureFresh([&](StepClock& clock) { MenuRebuild(clock); });
  Check(contents, Stage::Rebuilt);
  run.steps[RebuildStep] = MeasureFresh([&](StepClock& clock) { Rebuild(clock); });
  Check(contents, Stage::Rebuilt);
  return run;
}

}  // namespace bench
