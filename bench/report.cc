#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// The targets (0: none): how many times SQLite's time the engine must at
// least be, how many times the floor's time it may at most take, and the
// most it may spend per item, in microseconds.
struct Target {
  double over_sqlite;
  double over_floor;
  double micros_per_item;
};
constexpr std::array<Target, StepCount> Targets = {{
    {3, 3, 0},    // add
    {2, 3, 0},    // walk
    {2, 3, 0},    // lookups
    {0, 0, 0.5},  // search: under half a second for a million tapes
    {0, 3, 0},    // update
    {0, 3, 0},    // delete
    {3, 3, 0},    // menu rebuild
    {3, 3, 0},    // rebuild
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

void PrintSetting(uint64_t cache_bytes, std::string_view sqlite_version, bool step_peaks) {
  std::printf("Engine PageStack %.1f MiB; SQLite %.*s with a page cache of the same size,\n", MiB(cache_bytes),
              static_cast<int>(sqlite_version.size()), sqlite_version.data());
  std::printf("locking_mode=EXCLUSIVE, one transaction per step: \"SQLite\" at its fastest\n"
              "(synchronous=OFF, journal_mode=OFF), \"SQL dur\" with the engine's durability\n"
              "where the engine syncs (synchronous=FULL, journal_mode=DELETE at update, delete and\n"
              "the rebuilds; SQLite's rebuild is VACUUM).\n");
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
  std::printf("%-12s %9s %9s %9s %9s %8s %8s %8s %8s %8s %9s %8s %8s  %-6s %-6s %-6s\n", "step", "engine s", "SQLite s",
              "SQL dur s", "floor s", "SQL/eng", "dur/eng", "eng/flr", "eng cpu", "SQL cpu", "eng heap", "eng map",
              "SQL MiB", "speed", "floor", "limit");
  for (int s = 0; s < StepCount; ++s) {
    const Step step = static_cast<Step>(s);
    const StepResult& engine = run.engine.steps[s];
    const StepResult& sqlite = run.sqlite.steps[s];
    const StepResult& durable = run.sqlite_durable.steps[s];
    const StepResult& floor = run.floor.steps[s];
    const double over_sqlite = sqlite.seconds / engine.seconds;
    const double over_floor = engine.seconds / floor.seconds;
    const Target& target = Targets[s];
    std::printf("%-12.*s %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %8.2f %8.3f %8.3f %9.1f %8.1f %8.1f  %-6s %-6s %-6s\n",
                static_cast<int>(StepNames[s].size()), StepNames[s].data(), engine.seconds, sqlite.seconds,
                durable.seconds, floor.seconds, over_sqlite, durable.seconds / engine.seconds,
                floor.seconds > 0 ? over_floor : 0.0, engine.cpu_seconds, sqlite.cpu_seconds,
                MiB(engine.peak_bytes - std::min(engine.peak_bytes, engine.mapped_bytes)), MiB(engine.mapped_bytes),
                MiB(sqlite.peak_bytes), VerdictIf(target.over_sqlite, over_sqlite >= target.over_sqlite),
                VerdictIf(target.over_floor, over_floor <= target.over_floor),
                VerdictIf(target.micros_per_item, MicrosPerItem(run, step) <= target.micros_per_item));
  }
  std::printf("load after:  %s\n", run.load_after.c_str());
  std::printf("the engine's user waits: menu rebuild %.3f s, rebuild %.3f s\n",
              run.engine.steps[MenuRebuildStep].wait_seconds, run.engine.steps[RebuildStep].wait_seconds);
  std::printf("targets: engine >= 3x SQLite at its fastest at add and both rebuilds, >= 2x at walk and\n"
              "lookups; every step but the search <= 3x its floor; the search (which matches nothing)\n"
              "under 0.5 s per million tapes\n\n");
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
