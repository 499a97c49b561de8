#include "bench/report.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// The targets: how many times SQLite's time the engine must at least be
// (0: none), and how many times the floor's time it may at most take.
struct Target {
  double over_sqlite;
  double over_floor;
};
constexpr std::array<Target, StepCount> Targets = {{
    {3, 3},  // add
    {2, 3},  // walk
    {2, 3},  // lookups
    {0, 3},  // delete
    {3, 3},  // rebuild
}};

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

const char* Verdict(bool met) { return met ? "ok" : "MISSED"; }

// The items a step works through: every tape, every lookup, the deleted
// tapes, the tapes that are left.
int32_t ItemsOf(Step step, int32_t n) {
  switch (step) {
    case DeleteStep: return n / 2;
    case RebuildStep: return LiveAfterDelete(n);
    default: return n;
  }
}

double MicrosPerItem(const RunReport& run, Step step) {
  const int32_t items = std::max(1, ItemsOf(step, run.tape_count));
  return run.engine.steps[step].seconds * 1e6 / items;
}

}  // namespace

void PrintSetting(uint64_t cache_bytes, std::string_view sqlite_version, bool step_peaks) {
  std::printf("Engine PageStack %.1f MiB; SQLite %.*s with a page cache of the same size,\n",
              MiB(cache_bytes), static_cast<int>(sqlite_version.size()), sqlite_version.data());
  std::printf("synchronous=OFF, journal_mode=OFF, locking_mode=EXCLUSIVE, one transaction per step.\n");
  std::printf("Times are wall seconds of the database calls (making the tapes is not counted);\n");
  std::printf("every step opens and closes its database and starts with the files on disk.\n");
  std::printf("Peak memory: %s.\n\n",
              step_peaks ? "the process's peak resident size during the step"
                         : "the process's peak resident size so far");
}

void PrintRun(const RunReport& run) {
  std::printf("N = %d tapes (the process holds %.1f MiB before the steps, PageStack included)\n",
              run.tape_count, MiB(run.resident_before));
  std::printf("%-8s %10s %10s %10s %8s %8s %11s %11s  %-6s %-6s\n", "step", "engine s", "SQLite s",
              "floor s", "SQL/eng", "eng/flr", "engine MiB", "SQLite MiB", "speed", "floor");
  for (int s = 0; s < StepCount; ++s) {
    const StepResult& engine = run.engine.steps[s];
    const StepResult& sqlite = run.sqlite.steps[s];
    const StepResult& floor = run.floor.steps[s];
    const double over_sqlite = sqlite.seconds / engine.seconds;
    const double over_floor = engine.seconds / floor.seconds;
    const Target& target = Targets[s];
    std::printf("%-8.*s %10.3f %10.3f %10.3f %8.2f %8.2f %11.1f %11.1f  %-6s %-6s\n",
                static_cast<int>(StepNames[s].size()), StepNames[s].data(), engine.seconds,
                sqlite.seconds, floor.seconds, over_sqlite, over_floor, MiB(engine.peak_bytes),
                MiB(sqlite.peak_bytes),
                target.over_sqlite > 0 ? Verdict(over_sqlite >= target.over_sqlite) : "-",
                Verdict(over_floor <= target.over_floor));
  }
  std::printf("targets: engine >= 3x SQLite at add and rebuild, >= 2x at walk and lookups;"
              " every step <= 3x its floor\n\n");
}

// Cost per item must grow no faster than log N: from one N to the next, the
// ratio of the costs is held against the ratio of the logarithms.
void PrintGrowth(const std::vector<RunReport>& runs) {
  std::printf("Engine cost per item (us) as N grows; growth held against log N\n");
  std::printf("%-8s", "step");
  for (const RunReport& run : runs) std::printf(" %11s", ("N=" + std::to_string(run.tape_count)).c_str());
  for (size_t r = 1; r < runs.size(); ++r) {
    const double log_growth = std::log(runs[r].tape_count) / std::log(runs[r - 1].tape_count);
    std::printf("   x cost (log x%.2f)", log_growth);
  }
  std::printf("\n");
  for (int s = 0; s < StepCount; ++s) {
    const Step step = static_cast<Step>(s);
    std::printf("%-8.*s", static_cast<int>(StepNames[s].size()), StepNames[s].data());
    for (const RunReport& run : runs) std::printf(" %11.2f", MicrosPerItem(run, step));
    for (size_t r = 1; r < runs.size(); ++r) {
      const double growth = MicrosPerItem(runs[r], step) / MicrosPerItem(runs[r - 1], step);
      const double log_growth = std::log(runs[r].tape_count) / std::log(runs[r - 1].tape_count);
      std::printf("   %6.2f %-12s", growth, Verdict(growth <= log_growth));
    }
    std::printf("\n");
  }
  std::printf("items: add, walk and lookups every tape; delete the deleted tapes; rebuild the tapes left\n");
}

}  // namespace bench
