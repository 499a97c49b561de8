// sondrix-tapes on the benchmark's tapes: export against the engine's walk
// and import against its add, each pair in one scratch directory.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/measure.h"

namespace bench {

struct TapesRun {
  int32_t tape_count = 0;
  StepResult add, walk;  // the engine's own steps
  StepResult export_csv, import_csv;
  StepResult sqlite_import;  // the sqlite3 shell's .import of the same file; seconds 0 when it cannot run
  int32_t imported = 0;      // tapes the import added
};

TapesRun RunTapesSteps(int32_t tape_count);
void PrintTapesRuns(const std::vector<TapesRun>& runs);

}  // namespace bench
