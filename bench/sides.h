// The sides of the benchmark, each running the same steps on the same
// workload in its own scratch directory: the engine through the tape
// database, SQLite, LMDB, and the floor (what the steps cost at the least
// on a plain file of records).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/check.h"
#include "bench/expected.h"
#include "bench/measure.h"
#include "bench/workload.h"

namespace bench {

enum Step : int {
  AddStep,
  WalkStep,
  WalkAgainStep,
  LookupStep,
  SearchStep,
  UpdateStep,
  DeleteStep,
  MenuRebuildStep,
  RebuildStep,
  StepCount
};
inline constexpr std::array<std::string_view, StepCount> StepNames = {
    "add", "walk", "walk again", "lookups", "search", "update", "delete", "menu rebuild", "rebuild"};
using StepResults = std::array<StepResult, StepCount>;

// The update step rewrites every tape with its last track changed, as an
// edit of a track title does: no key changes.
inline void ChangeForUpdate(tapedb::TapeRecord& tape) { tape.SideBTracks[35].Set("Bonus track (live)"); }

// The delete step deletes every second tape: the even numbers.
constexpr bool DeletedTape(int32_t i) { return i % 2 == 0; }
constexpr int32_t LiveAfterDelete(int32_t n) { return n - n / 2; }

// The tapes one walk visited, in order.
struct WalkTally {
  int32_t walked = 0;
  uint64_t fold = 0;
  void Visit(int32_t rec_num) {
    ++walked;
    fold = Fold(fold, rec_num);
  }
};

// What a side measured and what it found, for checking against Expected.
struct SideRun {
  StepResults steps{};
  WalkTally walk;
  WalkTally walk_again;  // the second walk of the same open
  uint64_t lookup_fold = 0;
  int32_t search_found = 0;
};

// SQLite at its fastest (no journal, no sync), or with full commit
// durability at the steps where the engine syncs (update, delete, the
// rebuilds: a journal and its syncs at each commit).
enum class SqliteDurability { None, Engine };

// SQLite's setting for every run: its page cache as large as the engine's
// PageStack, and its file mapped as far as the library allows.
struct SqliteSetting {
  uint64_t cache_bytes = 0;
  int64_t mmap_bytes = 0;  // what the library granted
};
// Asks the library for the largest memory map it allows and returns what
// it granted.
int64_t SqliteLargestMap();

// Each side checks its contents, off the clock, after the update step and
// after each rebuild.
SideRun RunEngine(const Workload& workload, const Contents& contents);
// The engine's add and walk steps alone, on the database SONDRIX of the
// current directory, for the rows that set another program against them.
void EngineAdd(const Workload& workload, StepClock& clock);
void EngineWalk(StepClock& clock, SideRun& run);
SideRun RunSqlite(const Workload& workload, const Contents& contents, SqliteSetting setting,
                  SqliteDurability durability);
// LMDB with MDB_NOSYNC: the records in one table by number, and the three
// keys in tables of their own that allow duplicates.
SideRun RunLmdb(const Workload& workload, const Contents& contents);
SideRun RunFloor(const Workload& workload, const Expected& expected, const Contents& contents);

// Each side runs this many times, the sides taking turns, and each step
// keeps its better time: a moment of load on a shared machine then decides
// nothing.
inline constexpr int SideRounds = 2;

inline constexpr int32_t BatchSize = 1024;

// Calls use(i, tape) for every tape in order, timing only the calls: the
// tapes are made beforehand, a batch at a time, off the clock.
template <class Use>
void OverTapes(const Workload& workload, StepClock& clock, Use use) {
  std::vector<tapedb::TapeRecord> batch(BatchSize);
  for (int32_t first = 1; first <= workload.TapeCount(); first += BatchSize) {
    const int32_t count = std::min(BatchSize, workload.TapeCount() - first + 1);
    for (int32_t j = 0; j < count; ++j) workload.MakeTape(first + j, batch[j]);
    clock.Start();
    for (int32_t j = 0; j < count; ++j) use(first + j, batch[j]);
    clock.Stop();
  }
}

// Calls use(target, key) for the N lookups in order: the tape asked for and
// its artist key, made beforehand off the clock like the tapes above.
template <class Use>
void OverLookups(const Workload& workload, StepClock& clock, Use use) {
  std::vector<int32_t> targets(BatchSize);
  std::vector<std::string> keys(BatchSize);
  for (int32_t first = 0; first < workload.TapeCount(); first += BatchSize) {
    const int32_t count = std::min(BatchSize, workload.TapeCount() - first);
    for (int32_t j = 0; j < count; ++j) {
      targets[j] = workload.LookupTarget(first + j);
      keys[j] = workload.ArtistKey(targets[j]);
    }
    clock.Start();
    for (int32_t j = 0; j < count; ++j) use(targets[j], keys[j]);
    clock.Stop();
  }
}

}  // namespace bench
