#include "bench/plan_steps.h"

#include <fileref.h>
#include <tag.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/check.h"
#include "bench/measure.h"
#include "bench/sides.h"
#include "bench/workload.h"
#include "tapedb/tapedb.h"
#include "tapes/database.h"
#include "tapes/plan.h"

namespace bench {
namespace {

constexpr int32_t FolderFiles = 1000;
constexpr int PlanRounds = 5;
constexpr double PlanTarget = 1.0;  // seconds
constexpr int32_t StoredTapes = 10000;
constexpr int TapeTracks = 12;
constexpr int Adds = 200;
constexpr const char* Side = "sondrix-tapes plan";

// Three minutes of silence as FLAC, by the flac encoder at a low rate.
void MakeTemplate(const std::string& path) {
  const std::string command = "head -c 180000 /dev/zero | flac -s -f --no-padding --force-raw-format --endian=little "
                              "--sign=signed --channels=1 --bps=8 --sample-rate=1000 -o '" +
                              path + "' -";
  if (std::system(command.c_str()) != 0) Abandon(Side, "the flac encoder is needed (Debian package flac)");
}

// `count` tagged copies of the template in `folder`, numbered from 1.
void MakeFolder(const std::string& folder, int count, const std::string& template_file) {
  std::filesystem::create_directories(folder);
  for (int n = 1; n <= count; ++n) {
    const std::string path = folder + "/" + std::to_string(n) + ".flac";
    std::filesystem::copy_file(template_file, path);
    TagLib::FileRef ref(path.c_str());
    if (ref.isNull()) Abandon(Side, "TagLib cannot open " + path);
    ref.tag()->setTitle("Track number " + std::to_string(n));
    ref.tag()->setArtist("Bench Band");
    ref.tag()->setAlbum("Bench Album");
    ref.tag()->setTrack(static_cast<unsigned>(n));
    if (!ref.save()) Abandon(Side, "TagLib cannot tag " + path);
  }
}

double Plan(const tapes::PlanOptions& options) {
  std::ostringstream out, err;
  StepClock clock;
  clock.Start();
  tapes::PlanTape(options, {out, err});
  clock.Stop();
  if (out.str().find("\n" + std::to_string(FolderFiles) + " ") == std::string::npos)
    Abandon(Side, "plan did not list every file: " + err.str());
  return clock.Seconds();
}

// The tape add makes of the folder, with its own artist.
tapedb::TapeRecord LayerTape(int take) {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  tape.DateRecorded.Set("Layer " + std::to_string(take));
  tape.Artist.Set("Layer band " + std::to_string(take));
  tape.SideATitle.Set("Bench Album");
  for (int t = 0; t < TapeTracks; ++t) tape.SideATracks[t].Set("Track number " + std::to_string(t + 1));
  return tape;
}

double LayerAdd(int take) {
  std::ostringstream err;
  StepClock clock;
  clock.Start();
  auto db = tapes::CommandDatabase::Open({".", "SONDRIX", "SONDRIX"}, tapes::CommandDatabase::Purpose::Write, err);
  const bool added = db && tapedb::AddTape(LayerTape(take));
  const bool closed = db && db->Close(err);
  clock.Stop();
  if (!added || !closed) Abandon(Side, "the tape layer's add failed: " + err.str());
  return clock.Seconds();
}

double CommandAdd(tapes::PlanOptions options, int take) {
  // A tape of its own artist, as a new tape mostly is: the lookup of an
  // equal tape then meets no tape of that artist.
  options.artist = "Bench band " + std::to_string(take);
  std::ostringstream out, err;
  StepClock clock;
  clock.Start();
  const int code = tapes::AddPlannedTape(options, {".", "SONDRIX", "SONDRIX"}, {out, err});
  clock.Stop();
  if (code != 0) Abandon(Side, "add failed: " + err.str());
  return clock.Seconds();
}

double Read(const tapes::PlanOptions& options) {
  StepClock clock;
  clock.Start();
  const tapes::AudioSources read = tapes::ReadAudioSources(options.sources, false);
  clock.Stop();
  if (read.tracks.size() != TapeTracks) Abandon(Side, "the tape's folder was not read whole");
  return clock.Seconds();
}

// The q-th quartile (2 the median) of the samples.
double Quartile(std::vector<double> samples, int q) {
  const auto at = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() * q / 4);
  std::nth_element(samples.begin(), at, samples.end());
  return *at;
}
double Median(const std::vector<double>& samples) { return Quartile(samples, 2); }

}  // namespace

PlanRun RunPlanSteps() {
  PlanRun run;
  const ScratchDirectory scratch;
  MakeTemplate("template.flac");
  MakeFolder("album", FolderFiles, "template.flac");
  tapes::PlanOptions plan;
  plan.sources = {"album"};
  plan.side_seconds = 45 * 60;
  Plan(plan);  // the warm cache: the files and TagLib's first use
  run.files = FolderFiles;
  run.plan_seconds = Plan(plan);
  for (int r = 1; r < PlanRounds; ++r) run.plan_seconds = std::min(run.plan_seconds, Plan(plan));

  StepClock unused;
  EngineAdd(Workload(StoredTapes, DefaultSeed), unused);
  run.stored = StoredTapes;
  MakeFolder("tape", TapeTracks, "template.flac");
  tapes::PlanOptions add;
  add.sources = {"tape"};
  add.side_seconds = 45 * 60;
  std::vector<double> layer, command, read;
  // In turns, each first every other time: neither pays for what the
  // other's close left to the file system.
  for (int take = 1; take <= Adds; ++take) {
    if (take % 2 == 0) layer.push_back(LayerAdd(take));
    command.push_back(CommandAdd(add, take));
    if (take % 2 == 1) layer.push_back(LayerAdd(take));
    read.push_back(Read(add));
  }
  run.adds = Adds;
  run.layer_seconds = Median(layer);
  run.add_seconds = Median(command);
  run.read_seconds = Median(read);
  run.layer_spread = Quartile(layer, 3) - Quartile(layer, 1);
  return run;
}

void PrintPlanRun(const PlanRun& run) {
  std::printf("\nsondrix-tapes plan and add on tagged FLAC files\n");
  std::printf("plan over a folder of %d files, warm: %.3f s (target under %.1f s: %s)\n", run.files, run.plan_seconds,
              PlanTarget, run.plan_seconds < PlanTarget ? "met" : "MISSED");
  const double own = run.add_seconds - run.read_seconds - run.layer_seconds;
  std::printf("add of one %d-track tape into %d tapes, median of %d: %.3f ms; of it reading the files %.3f ms;\n",
              TapeTracks, run.stored, run.adds, run.add_seconds * 1e3, run.read_seconds * 1e3);
  std::printf("the tape layer's add (opened and closed alike) %.3f ms, its quartiles %.3f ms apart;\n",
              run.layer_seconds * 1e3, run.layer_spread * 1e3);
  // Not measurable: less than the tape layer's add itself varies by.
  std::printf("add's own work %.3f ms = %.1f%% of it (target less than the quartiles' spread: %s)\n", own * 1e3,
              100 * own / run.layer_seconds, own < run.layer_spread ? "met" : "MISSED");
}

}  // namespace bench
