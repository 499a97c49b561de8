#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// The targets (0: none): how many times SQLite's time (with its map) the
// engine must at least be, how many times LMDB's time it may at most take
// (its inverse: LMDB's time over the engine's must be at least that), how
// many times the floor's time it may at most take, and the most it may
// spend per item, in microseconds.
struct Target {
  double over_sqlite;
  double lmdb_over_engine;
  double over_floor;
  double micros_per_item;
};
constexpr std::array<Target, StepCount> Targets = {{
    {3, 2, 2, 0},        // add
    {3, 1 / 1.3, 2, 0},  // walk
    {3, 1 / 1.3, 2, 0},  // walk again
    {2, 1 / 1.5, 2, 0},  // lookups
    {0, 0, 0, 0.5},      // search: under half a second for a million tapes
    {0, 0, 2, 0},        // update
    {0, 0, 2, 0},        // delete
    {3, 0, 2, 0},        // menu rebuild
    {3, 0, 2, 0},        // rebuild
}};

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

const char* Verdict(bool met) { return met ? "ok" : "MISSED"; }

// The verdict on a target that may be unset.
const char* VerdictIf(double target, bool met) { return target > 0 ? Verdict(met) : "-"; }

// The items a step works through: every tape, every lookup, the deleted
// tapes, the tapes that are left.
int32_t ItemsOf(Step step, int32_t n) {
  switch (step) {
    case DeleteStep: return n / 2;
    case RebuildStep:
    case MenuRebuildStep: return LiveAfterDelete(n);
    default: return n;
  }
}

double MicrosPerItem(const RunReport& run, Step step) {
  const int32_t items = std::max(1, ItemsOf(step, run.tape_count));
  return run.engine.steps[step].seconds * 1e6 / items;
}

}  // namespace

void PrintSetting(uint64_t cache_bytes, std::string_view sqlite_version, int64_t sqlite_map,
                  std::string_view lmdb_version, bool step_peaks) {
  std::printf("Engine PageStack %.1f MiB, its memory given back after every step; SQLite %.*s with a\n"
              "page cache of the same size (gone with its connection after every step) and\n"
              "mmap_size=%lld (%.0f MiB, the most this library grants), locking_mode=EXCLUSIVE, one\n"
              "transaction per step: \"SQLite\" at its fastest (synchronous=OFF, journal_mode=OFF),\n"
              "\"SQLsync\" with full commit durability at update, delete and the rebuilds\n"
              "(synchronous=FULL, journal_mode=DELETE: a journal, database and folder sync at every\n"
              "commit) against an engine that flushes its data file at its points and rebuilds its\n"
              "indexes after a crash, so \"sync/eng\" is no like-for-like figure; SQLite's rebuild is\n"
              "VACUUM. \"LMDB\" %.*s with MDB_NOSYNC, one transaction per step, the three keys in\n"
              "tables with duplicates; its rebuild is a compacting copy that replaces the file.\n",
              MiB(cache_bytes), static_cast<int>(sqlite_version.size()), sqlite_version.data(),
              static_cast<long long>(sqlite_map), MiB(static_cast<uint64_t>(sqlite_map)),
              static_cast<int>(lmdb_version.size()), lmdb_version.data());
  std::printf("The floor copies each record out of a mapping of a plain file of records and writes\n"
              "one record a call.\n");
  std::printf("Times are wall seconds of the database calls, opening and closing included, and\n");
  std::printf("CPU seconds of the process during them (making the tapes is not counted);\n");
  std::printf("every step starts with the files on disk. Each side runs %d times, the sides\n"
              "taking turns; each step shows its better time. The engine's rebuilds count the\n"
              "old data's teardown on its thread; what the user waits for is shown below.\n",
              SideRounds);
  std::printf("Every side's records (and indexes) are checked after the update and each rebuild.\n");
  std::printf(
      "Peak memory: %s; the engine's mapped file pages\n"
      "(\"eng map\") are shown apart from the rest (\"eng heap\").\n\n",
      step_peaks ? "the process's peak resident size during the step" : "the process's peak resident size so far");
}

void PrintRun(const RunReport& run) {
  std::printf("N = %d tapes (the process holds %.1f MiB before the steps, PageStack included)\n", run.tape_count,
              MiB(run.resident_before));
  std::printf("load before: %s\n", run.load_before.c_str());
  std::printf("%-12s %9s %9s %9s %9s %9s %8s %8s %8s %8s %8s %8s %9s %8s %8s  %-6s %-6s %-6s %-6s\n", "step",
              "engine s", "SQLite s", "SQLsync s", "LMDB s", "floor s", "SQL/eng", "sync/eng", "LMDB/eng", "eng/flr",
              "eng cpu", "SQL cpu", "eng heap", "eng map", "SQL MiB", "speed", "LMDB", "floor", "limit");
  for (int s = 0; s < StepCount; ++s) {
    const Step step = static_cast<Step>(s);
    const StepResult& engine = run.engine.steps[s];
    const StepResult& sqlite = run.sqlite.steps[s];
    const StepResult& durable = run.sqlite_durable.steps[s];
    const StepResult& lmdb = run.lmdb.steps[s];
    const StepResult& floor = run.floor.steps[s];
    const double over_sqlite = sqlite.seconds / engine.seconds;
    const double lmdb_over = lmdb.seconds / engine.seconds;
    const double over_floor = engine.seconds / floor.seconds;
    const Target& target = Targets[s];
    std::printf(
        "%-12.*s %9.3f %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %8.2f %8.2f %8.3f %8.3f %9.1f %8.1f %8.1f  %-6s %-6s %-6s "
        "%-6s\n",
        static_cast<int>(StepNames[s].size()), StepNames[s].data(), engine.seconds, sqlite.seconds, durable.seconds,
        lmdb.seconds, floor.seconds, over_sqlite, durable.seconds / engine.seconds, lmdb_over,
        floor.seconds > 0 ? over_floor : 0.0, engine.cpu_seconds, sqlite.cpu_seconds,
        MiB(engine.peak_bytes - std::min(engine.peak_bytes, engine.mapped_bytes)), MiB(engine.mapped_bytes),
        MiB(sqlite.peak_bytes), VerdictIf(target.over_sqlite, over_sqlite >= target.over_sqlite),
        VerdictIf(target.lmdb_over_engine, lmdb_over >= target.lmdb_over_engine),
        VerdictIf(target.over_floor, over_floor <= target.over_floor),
        VerdictIf(target.micros_per_item, MicrosPerItem(run, step) <= target.micros_per_item));
  }
  std::printf("load after:  %s\n", run.load_after.c_str());
  std::printf("the engine's user waits: menu rebuild %.3f s, rebuild %.3f s\n",
              run.engine.steps[MenuRebuildStep].wait_seconds, run.engine.steps[RebuildStep].wait_seconds);
  std::printf("targets: engine >= 3x SQLite at its fastest (mapped) at add, both walks and both rebuilds, >= 2x\n"
              "at lookups; >= 2x LMDB at add, within 1.3x of it at the walks and 1.5x at lookups; every\n"
              "step but the search <= 2x its floor; the search (which matches nothing) under 0.5 s per\n"
              "million tapes\n\n");
}

// Cost per item must grow no faster than log N: from one N to the next, the
// ratio of the costs is held against the ratio of the logarithms.
void PrintGrowth(const std::vector<RunReport>& runs) {
  std::printf("Engine cost per item (us) as N grows; growth held against log N\n");
  std::printf("%-12s", "step");
  for (const RunReport& run : runs) std::printf(" %11s", ("N=" + std::to_string(run.tape_count)).c_str());
  for (size_t r = 1; r < runs.size(); ++r) {
    const double log_growth = std::log(runs[r].tape_count) / std::log(runs[r - 1].tape_count);
    std::printf("   x cost (log x%.2f)", log_growth);
  }
  std::printf("\n");
  for (int s = 0; s < StepCount; ++s) {
    const Step step = static_cast<Step>(s);
    std::printf("%-12.*s", static_cast<int>(StepNames[s].size()), StepNames[s].data());
    for (const RunReport& run : runs) std::printf(" %11.2f", MicrosPerItem(run, step));
    for (size_t r = 1; r < runs.size(); ++r) {
      const double growth = MicrosPerItem(runs[r], step) / MicrosPerItem(runs[r - 1], step);
      const double log_growth = std::log(runs[r].tape_count) / std::log(runs[r - 1].tape_count);
      std::printf("   %6.2f %-12s", growth, Verdict(growth <= log_growth));
    }
    std::printf("\n");
  }
  std::printf("items: add, walk, lookups, search and update every tape; delete the deleted tapes;"
              " the rebuilds the tapes left\n");
}

}  // namespace bench
