// sondrix-tapes plan and add on tagged audio files: plan over a folder of
// 1 000 files on a warm cache, and one add against the tape layer's own add
// of the same tape into a database of many, each step in its own scratch
// directory.
#pragma once

#include <cstdint>

namespace bench {

struct PlanRun {
  int32_t files = 0;
  double plan_seconds = 0;  // the best of the warm runs
  int32_t stored = 0;       // tapes in the database the adds go to
  int32_t adds = 0;
  // Medians over the adds: the command, its reading of the sources, and
  // the tape layer's add of a tape alike with the database opened and
  // closed as the commands open it.
  double add_seconds = 0, read_seconds = 0, layer_seconds = 0;
  double layer_spread = 0;  // between the layer's quartiles
};

PlanRun RunPlanSteps();
void PrintPlanRun(const PlanRun& run);

}  // namespace bench
