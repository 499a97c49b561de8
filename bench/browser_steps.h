// The browser's steps on a database of N tapes: the browser engine on the
// artist index as the browse screen drives it, each step timed from the key
// that asks for it to the next key read. Rows are built as the screen
// builds them; nothing is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bench {

enum BrowserStep : int { FirstPageStep, PageDownStep, EdgeDownStep, EndStep, HomeStep, SliderStep, BrowserStepCount };
inline constexpr std::array<std::string_view, BrowserStepCount> BrowserStepNames = {
    "first page", "PgDn", "Down at edge", "End", "Home", "slider jump"};

struct BrowserRun {
  int32_t tape_count = 0;
  std::array<int32_t, BrowserStepCount> count{};   // steps timed
  std::array<double, BrowserStepCount> cpu_us{};   // CPU microseconds per step
  std::array<double, BrowserStepCount> wall_us{};  // wall microseconds per step
};

// Makes a database of the workload's tapes (not timed) and times the steps.
BrowserRun RunBrowser(int32_t tape_count);

// One table: CPU (and wall) time per step for each N, the target of 1 ms
// of CPU per step, and the growth against log N.
void PrintBrowserRuns(const std::vector<BrowserRun>& runs);

}  // namespace bench
