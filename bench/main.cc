// sondrix_bench [N ...]: the engine against SQLite on the same tape
// workload, one table per N (default 100000).
#include <lmdb.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "bench/browser_steps.h"
#include "bench/expected.h"
#include "bench/label_pdf_step.h"
#include "bench/plan_steps.h"
#include "bench/report.h"
#include "bench/sides.h"
#include "bench/tapes_steps.h"
#include "isam/isam.h"
#include "platform/memory.h"
#include "tapedb/tapedb.h"

namespace bench {

// A string_view need not end in a zero byte, so both texts are printed by length.
void Abandon(std::string_view side, std::string_view why) {
  std::fprintf(stderr, "sondrix_bench: %.*s: %.*s\n", static_cast<int>(side.size()), side.data(),
               static_cast<int>(why.size()), why.data());
  std::exit(1);
}

namespace {

constexpr int32_t DefaultTapeCount = 100000;

// The tape database's lines go to standard output, as the program's plain
// text output would (a step that expects them silences it); its end fails
// the run.
class BenchReporter final : public tapedb::Reporter {
 public:
  void WriteLine(std::string_view line) override { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); }
  void ClearWindow() override {}
  void NormalCursor() override {}
  void EndProgram(int exit_code) override {
    std::fprintf(stderr, "sondrix_bench: the tape database ended the program (exit code %d, engine error %d)\n",
                 exit_code, isam::IsamStatus.Error);
    std::exit(1);
  }
};

std::vector<int32_t> TapeCounts(int argc, char** argv) {
  std::vector<int32_t> counts;
  for (int a = 1; a < argc; ++a) {
    char* end = nullptr;
    const long n = std::strtol(argv[a], &end, 10);
    if (end == argv[a] || *end != '\0' || n < 1 || n > std::numeric_limits<int32_t>::max() / 2) {
      std::fprintf(stderr, "usage: sondrix_bench [N ...]   (numbers of tapes; default %d)\n", DefaultTapeCount);
      std::exit(2);
    }
    counts.push_back(static_cast<int32_t>(n));
  }
  if (counts.empty()) counts.push_back(DefaultTapeCount);
  return counts;
}

void CheckSide(std::string_view side, const SideRun& run, const Workload& workload, const Expected& expected) {
  for (const WalkTally& walk : {run.walk, run.walk_again}) {
    if (walk.walked != workload.TapeCount() || walk.fold != expected.walk_fold) {
      Abandon(side, "a walk did not visit every tape in artist order");
    }
  }
  if (run.lookup_fold != expected.lookup_fold) Abandon(side, "a lookup found the wrong tape");
  if (run.search_found != expected.search_matches) Abandon(side, "the search offered the wrong tapes");
}

void KeepBetter(SideRun& best, const SideRun& run, int round) {
  if (round == 0) {
    best = run;
    return;
  }
  for (int s = 0; s < StepCount; ++s) {
    if (run.steps[s].seconds < best.steps[s].seconds) best.steps[s] = run.steps[s];
  }
}

RunReport RunAll(int32_t tape_count, SqliteSetting sqlite_setting) {
  const Workload workload(tape_count, DefaultSeed);
  const Expected expected = ExpectedOf(workload);
  const Contents contents(workload);
  malloc_trim(0);  // the sort's strings are gone; keep them out of the peaks
  RunReport report;
  report.tape_count = tape_count;
  report.resident_before = ResidentMemory();
  report.load_before = LoadAverages();
  for (int round = 0; round < SideRounds; ++round) {
    const SideRun engine = RunEngine(workload, contents);
    CheckSide("engine", engine, workload, expected);
    KeepBetter(report.engine, engine, round);
    const SideRun sqlite = RunSqlite(workload, contents, sqlite_setting, SqliteDurability::None);
    CheckSide("SQLite", sqlite, workload, expected);
    KeepBetter(report.sqlite, sqlite, round);
    const SideRun durable = RunSqlite(workload, contents, sqlite_setting, SqliteDurability::Engine);
    CheckSide("SQLite", durable, workload, expected);
    KeepBetter(report.sqlite_durable, durable, round);
    const SideRun lmdb = RunLmdb(workload, contents);
    CheckSide("LMDB", lmdb, workload, expected);
    KeepBetter(report.lmdb, lmdb, round);
    const SideRun floor = RunFloor(workload, expected, contents);
    CheckSide("floor", floor, workload, expected);
    KeepBetter(report.floor, floor, round);
  }
  report.load_after = LoadAverages();
  return report;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  const std::vector<int32_t> counts = TapeCounts(argc, argv);
  BenchReporter reporter;
  tapedb::SetReporter(&reporter);
  const uint64_t free_before = platform::FreeMemory();
  tapedb::InitTapeCache();
  const uint64_t cache_bytes = free_before - platform::FreeMemory();
  const SqliteSetting sqlite_setting{cache_bytes, SqliteLargestMap()};
  int lmdb_major = 0, lmdb_minor = 0, lmdb_patch = 0;
  mdb_version(&lmdb_major, &lmdb_minor, &lmdb_patch);
  const std::string lmdb_version =
      std::to_string(lmdb_major) + "." + std::to_string(lmdb_minor) + "." + std::to_string(lmdb_patch);
  PrintSetting(cache_bytes, sqlite3_libversion(), sqlite_setting.mmap_bytes, lmdb_version, ResetPeakMemory());
  std::fflush(stdout);
  std::vector<RunReport> runs;
  std::vector<BrowserRun> browser_runs;
  std::vector<TapesRun> tapes_runs;
  for (int32_t n : counts) {
    runs.push_back(RunAll(n, sqlite_setting));
    PrintRun(runs.back());
    std::fflush(stdout);
    browser_runs.push_back(RunBrowser(n));
    tapes_runs.push_back(RunTapesSteps(n));
  }
  if (runs.size() > 1) PrintGrowth(runs);
  PrintBrowserRuns(browser_runs);
  PrintTapesRuns(tapes_runs);
  PrintLabelPdfRun(RunLabelPdf());
  PrintPlanRun(RunPlanSteps());
  return 0;
}
