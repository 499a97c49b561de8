#include "bench/browser_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/measure.h"
#include "bench/sides.h"
#include "bench/workload.h"
#include "browse/browse.h"
#include "isam/isam.h"
#include "tapedb/tapedb.h"
#include "ui/keyboard.h"

namespace bench {
namespace {

constexpr std::string_view DatabaseName = "SONDRIX";
constexpr int StartRow = 3;
constexpr int Rows = 20;
constexpr int Repeats = 1000;
constexpr int FirstPageRepeats = 200;
// The track rows of the scroll bar between its first and last (which give
// Home and End): rows 4 to 21 of column 80.
constexpr int FirstInnerTrackRow = StartRow + 1;
// The track covers rows 3 to 22, so the last inner row is 3 + 20 - 2 = 21.
constexpr int LastInnerTrackRow = StartRow + Rows - 2;
constexpr double TargetMicros = 1000;
// Lies outside the steps, which count from 0, so it must be tested for before a step is used as an
// index.
constexpr int Untimed = -1;

// A key handed to the engine, timed under a step, or a click on the
// scroll bar's row when `bar_row` is set.
struct ScriptedKey {
  std::uint16_t key;
  int step;
  // 0 means a plain key, so scripts without clicks can leave it out.
  int bar_row = 0;
};
using Script = std::vector<ScriptedKey>;

void Require(bool ok, const std::string& what) {
  if (!ok) Abandon("browser", what + " (engine error " + std::to_string(isam::IsamStatus.Error) + ")");
}

// Drives the engine as the browse screen does: the range fetched afresh
// before each call, the place kept from one call to the next.
class BrowserDriver {
 public:
  BrowserDriver() {
    browse::BrowserSettings& s = browse::BrowseSettings;
    s = browse::BrowserSettings{};
    s.RangeEndChecks = true;
    s.EdgeStep = 1;
    s.MouseSupport = true;  // the slider is kept up to date at every key, as with a mouse
    // The hook holds this object's address, which is why the driver cannot be copied and why its
    // destructor resets the settings.
    s.ReadKey = [this] { return Read(); };
  }
  ~BrowserDriver() { browse::BrowseSettings = browse::BrowserSettings{}; }
  BrowserDriver(const BrowserDriver&) = delete;
  BrowserDriver& operator=(const BrowserDriver&) = delete;

  // Back to the first tape, as when the screen opens.
  void ToTop() {
    // A single zero byte sorts ahead of keys that begin with a higher byte, so the place lies
    // before the first tape whatever the last script left here.
    key_.assign(1, '\0');
    ref_nr_ = 0;
    selected_ = 0;
  }

  // One call that enters the list, timed up to its first key read (Esc).
  void FirstPage() {
    ToTop();
    Call({}, FirstPageStep);
  }

  void Run(const Script& script) { Call(script, Untimed); }

  const StepClock& Clock(int step) const { return clocks_[static_cast<std::size_t>(step)]; }
  int32_t Count(int step) const { return counts_[static_cast<std::size_t>(step)]; }
  const std::string& Key() const { return key_; }
  const std::string& LowKey() const { return low_; }
  const std::string& HighKey() const { return high_; }

 private:
  void Call(const Script& script, int entry_step) {
    script_ = &script;
    next_ = 0;
    running_ = entry_step;
    if (entry_step != Untimed) {
      ++counts_[static_cast<std::size_t>(entry_step)];
      clocks_[static_cast<std::size_t>(entry_step)].Start();
    }
    FetchRange();
    std::uint16_t rec_len = tapedb::TapeRecordLength;
    browse::BrowseCommand command = browse::BKnone;
    const std::uint16_t result =
        browse::Browse(tapedb::TapeFileblock, tapedb::ArtistKey, low_, high_, StartRow, Rows, selected_, offset_,
                       &record_, rec_len, ref_nr_, key_, command, browse::BuildTapeRow, Show());
    Require(result == browse::BrowseDone && command == browse::BKquit, "Browse");
  }

  // Clearing the key and stepping forward gives the lowest key, clearing and stepping back the
  // highest. The second ClearKey matters, since NextKey has moved the place to the first key. The
  // record numbers go to a local, so the driver's own place is untouched.
  void FetchRange() {
    std::int32_t ref_nr = 0;
    isam::ClearKey(tapedb::TapeFileblock, tapedb::ArtistKey);
    isam::NextKey(tapedb::TapeFileblock, tapedb::ArtistKey, ref_nr, low_);
    isam::ClearKey(tapedb::TapeFileblock, tapedb::ArtistKey);
    isam::PrevKey(tapedb::TapeFileblock, tapedb::ArtistKey, ref_nr, high_);
  }

  // The text work of showing a row, without a screen to show it on.
  browse::ShowRowProc Show() {
    return [this](const browse::BrowseRow& row, int, int, int, bool, std::int16_t& offset) {
      // The limited value goes back to the caller through the reference.
      offset = std::clamp<std::int16_t>(offset, 0, browse::MaxTapeRowOffset);
      // substr throws if it starts past the end; a text of 10 characters at offset 30 starts at 10
      // instead and yields nothing.
      const std::size_t from = std::min(row.Text.size(), static_cast<std::size_t>(offset));
      shown_ += std::string_view(row.Text).substr(from, 78).size();
    };
  }

  std::uint16_t Read() {
    // Stopped before anything else, so the driver's own bookkeeping stays out of the step just
    // ended.
    if (running_ != Untimed) clocks_[static_cast<std::size_t>(running_)].Stop();
    running_ = Untimed;
    // The position stays at the end, so further reads give Esc again.
    if (next_ == script_->size()) return ui::key::kEsc;
    const ScriptedKey& k = (*script_)[next_++];
    if (k.step != Untimed) {
      running_ = k.step;
      ++counts_[static_cast<std::size_t>(k.step)];
      clocks_[static_cast<std::size_t>(k.step)].Start();
    }
    if (k.bar_row == 0) return k.key;
    // The clock is already running, so queueing the click and reading it back count towards the
    // step.
    ui::StuffClick(k.key, 80, k.bar_row);
    return ui::ReadKey();
  }

  std::array<StepClock, BrowserStepCount> clocks_{};
  std::array<int32_t, BrowserStepCount> counts_{};
  const Script* script_ = nullptr;
  std::size_t next_ = 0;
  int running_ = Untimed;
  tapedb::TapeRecord record_{};
  std::string low_, high_;
  std::string key_;
  std::int32_t ref_nr_ = 0;
  std::int16_t selected_ = 0;
  std::int16_t offset_ = 0;
  std::uint64_t shown_ = 0;
};

void MakeDatabase(int32_t tape_count) {
  const Workload workload(tape_count, DefaultSeed);
  StepClock unused;
  Require(tapedb::CreateTapeFiles(DatabaseName), "CreateTapeFiles");
  OverTapes(workload, unused,
            [](int32_t, const tapedb::TapeRecord& tape) { Require(tapedb::AddTape(tape), "AddTape"); });
  Require(tapedb::CloseTapeDatabase(), "CloseTapeDatabase");
  SettleFiles();
}

// PgDn from the top; at the end of the list, back to the top untimed.
Script PageDowns(int32_t tape_count) {
  Script script;
  int32_t pages_down = 0;
  for (int i = 0; i < Repeats; ++i) {
    script.push_back({ui::key::kPgDn, PageDownStep});
    // With 100 tapes the limit is 80: the fourth PgDn reaches it, with tapes 81 to 100 on show,
    // and Home follows. Up to 40 tapes, Home follows every PgDn.
    if (++pages_down * Rows >= tape_count - Rows) {
      script.push_back({ui::key::kHome, Untimed});
      pages_down = 0;
    }
  }
  return script;
}

// The highlight to the last row untimed, then Down, each bringing one tape in.
Script EdgeDowns() {
  // 19 Downs take the highlight from the first of 20 rows to the last. The 1000 timed ones then
  // each have a new tape to bring in from 1020 tapes on.
  Script script(Rows - 1, {ui::key::kDown, Untimed});
  for (int i = 0; i < Repeats; ++i) script.push_back({ui::key::kDown, EdgeDownStep});
  return script;
}

// Alternating makes each key cross the whole list. The script ends on Home, which RunBrowser
// relies on when it compares the final key with the lowest.
Script EndsInTurn() {
  Script script;
  for (int i = 0; i < Repeats; ++i) {
    script.push_back({ui::key::kEnd, EndStep});
    script.push_back({ui::key::kHome, HomeStep});
  }
  return script;
}

Script SliderJumps() {
  Script script;
  const int span = LastInnerTrackRow - FirstInnerTrackRow + 1;
  for (int i = 0; i < Repeats; ++i) {
    // The span is 18, which shares no factor with 7, so 18 jumps in a row visit each inner row
    // once: 4, 11, 18, 7 and so on. No two neighbouring clicks hit the same row.
    script.push_back({ui::key::kLeftButton, SliderStep, FirstInnerTrackRow + (i * 7) % span});
  }
  return script;
}

}  // namespace

BrowserRun RunBrowser(int32_t tape_count) {
  const ScratchDirectory scratch;
  MakeDatabase(tape_count);
  tapedb::OpenTapeDatabase(DatabaseName);
  BrowserRun run;
  run.tape_count = tape_count;
  {
    // The block ends the driver, and its hook with it, before the database is closed.
    BrowserDriver driver;
    for (int i = 0; i < FirstPageRepeats; ++i) driver.FirstPage();
    driver.ToTop();
    driver.Run(PageDowns(tape_count));
    driver.ToTop();
    driver.Run(EdgeDowns());
    driver.ToTop();
    driver.Run(EndsInTurn());
    // Must come before the next ToTop, which overwrites the key.
    Require(driver.Key() == driver.LowKey(), "Home after End");
    driver.ToTop();
    driver.Run(SliderJumps());
    for (int s = 0; s < BrowserStepCount; ++s) {
      const auto i = static_cast<std::size_t>(s);
      run.count[i] = driver.Count(s);
      // At least 1, so that a step never timed gives 0 and not a division by zero.
      const double steps = std::max(1, run.count[i]);
      run.cpu_us[i] = driver.Clock(s).CpuSeconds() * 1e6 / steps;
      run.wall_us[i] = driver.Clock(s).Seconds() * 1e6 / steps;
    }
  }
  Require(tapedb::CloseTapeDatabase(), "CloseTapeDatabase");
  return run;
}

void PrintBrowserRuns(const std::vector<BrowserRun>& runs) {
  if (runs.empty()) return;
  std::printf("\nBrowser steps on the artist index, 20 rows: CPU microseconds per step (wall in brackets)\n");
  std::printf("%-13s", "step");
  for (const BrowserRun& run : runs) std::printf(" %20s", ("N=" + std::to_string(run.tape_count)).c_str());
  std::printf("  %-7s", "< 1 ms");
  for (std::size_t r = 1; r < runs.size(); ++r) {
    // The growth allowed by log N: from 10000 to 100000 tapes it is 5 / 4, shown as x1.25.
    std::printf("  x cost (log x%.2f)", std::log(runs[r].tape_count) / std::log(runs[r - 1].tape_count));
  }
  std::printf("\n");
  for (int s = 0; s < BrowserStepCount; ++s) {
    const auto i = static_cast<std::size_t>(s);
    std::printf("%-13.*s", static_cast<int>(BrowserStepNames[i].size()), BrowserStepNames[i].data());
    for (const BrowserRun& run : runs) {
      const std::string cell = std::to_string(static_cast<int>(std::lround(run.cpu_us[i]))) + " (" +
                               std::to_string(static_cast<int>(std::lround(run.wall_us[i]))) + ")";
      std::printf(" %20s", cell.c_str());
    }
    // Judged on the unrounded figure, so 999.7 prints as 1000 and is still ok.
    std::printf("  %-7s", runs.back().cpu_us[i] < TargetMicros ? "ok" : "MISSED");
    for (std::size_t r = 1; r < runs.size(); ++r) {
      // The lower bound keeps a step that measured as 0 from dividing by zero.
      const double growth = runs[r].cpu_us[i] / std::max(1e-9, runs[r - 1].cpu_us[i]);
      const double log_growth = std::log(runs[r].tape_count) / std::log(runs[r - 1].tape_count);
      // With 1.25 allowed, going from 200 to 240 microseconds (1.20) is ok, while 260 (1.30) is
      // MISSED.
      std::printf("  %6.2f %-11s", growth, growth <= log_growth ? "ok" : "MISSED");
    }
    std::printf("\n");
  }
  // Every step but the first page is repeated equally often, so the PgDn count speaks for them
  // all.
  std::printf("steps timed: %d first pages, %d of each other; target: every step under 1 ms of CPU at the\n"
              "largest N, growing no faster than log N\n\n",
              runs.back().count[FirstPageStep], runs.back().count[PageDownStep]);
}

}  // namespace bench
