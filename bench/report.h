// The benchmark's tables: one per N with a row per step, and, when several
// N were run, how the engine's cost per item grows with N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/sides.h"

namespace bench {

struct RunReport {
  int32_t tape_count = 0;
  uint64_t resident_before = 0;  // the process before the steps, PageStack included
  std::string load_before;       // the machine's load averages around the runs
  std::string load_after;
  SideRun engine;
  SideRun sqlite;          // at its fastest
  SideRun sqlite_durable;  // with full commit durability where the engine syncs
  SideRun lmdb;
  SideRun floor;
};

void PrintSetting(uint64_t cache_bytes, std::string_view sqlite_version, int64_t sqlite_map,
                  std::string_view lmdb_version, bool step_peaks);
void PrintRun(const RunReport& run);
void PrintGrowth(const std::vector<RunReport>& runs);

}  // namespace bench
