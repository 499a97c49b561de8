#include "bench/tapes_steps.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/sides.h"
#include "bench/workload.h"
#include "isam/isam.h"
#include "tapedb/tapedb.h"
#include "tapes/commands.h"

namespace bench {
namespace {

constexpr double ExportTarget = 2.0;       // times the walk
constexpr double ImportTarget = 1.5;       // times the add
constexpr double ShellImportTarget = 0.5;  // times the sqlite3 shell's .import
constexpr std::string_view Database = "SONDRIX";
constexpr std::string_view Copy = "COPY";
constexpr const char* ExportFile = "tapes.csv";

void Require(bool ok, std::string_view what) {
  if (!ok)
    Abandon("sondrix-tapes", std::string(what) + " failed, engine error " + std::to_string(isam::IsamStatus.Error));
}

tapes::DatabaseName NameOf(std::string_view base) { return {".", std::string(base), std::string(base)}; }

void Export(StepClock& clock) {
  std::ostringstream err;
  clock.Start();
  std::ofstream out(ExportFile, std::ios::binary);
  const int code = tapes::ExportTapes(NameOf(Database), tapes::ExportFormat::Csv, {out, err});
  out.close();
  clock.Stop();
  if (code != 0 || !out) Abandon("sondrix-tapes", "export: " + err.str());
}

int32_t Import(StepClock& clock) {
  std::ostringstream out, err;
  clock.Start();
  const int code = tapes::ImportTapes({ExportFile, false, false}, NameOf(Copy), {out, err});
  clock.Stop();
  if (code != 0) Abandon("sondrix-tapes", "import: " + err.str());
  tapedb::OpenTapeDatabase(Copy);
  const int32_t imported = isam::UsedRecCount(tapedb::TapeFileblock);
  Require(tapedb::CloseTapeDatabase(), "CloseTapeDatabase");
  return imported;
}

// The sqlite3 shell's .import of the export into a table of its columns
// with the three keys' indexes made first, as the engine has its indexes;
// false when the shell cannot be run.
bool ShellImport(StepClock& clock) {
  std::ifstream in(ExportFile);
  std::string header, columns;
  std::getline(in, header);
  std::stringstream names(header);
  for (std::string name; std::getline(names, name, ',');) columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
  std::ofstream script("import.sql");
  script << "CREATE TABLE tapes(" << columns << ");\n"
         << "CREATE INDEX artist ON tapes(upper(Artist));\nCREATE INDEX side_a ON tapes(SideATitle);\n"
         << "CREATE INDEX side_b ON tapes(SideBTitle);\n.import --csv --skip 1 " << ExportFile << " tapes\n";
  script.close();
  clock.Start();
  const int code = std::system("sqlite3 shell.db < import.sql > /dev/null 2>&1");
  clock.Stop();
  return code == 0;
}

const char* Verdict(double ratio, double target) { return ratio <= target ? "met" : "MISSED"; }

}  // namespace

TapesRun RunTapesSteps(int32_t tape_count) {
  const Workload workload(tape_count, DefaultSeed);
  TapesRun run;
  run.tape_count = tape_count;
  const ScratchDirectory scratch;
  run.add = Measure([&](StepClock& clock) { EngineAdd(workload, clock); });
  SideRun walked;
  run.walk = Measure([&](StepClock& clock) { EngineWalk(clock, walked); });
  if (walked.walk.walked != tape_count) Abandon("sondrix-tapes", "the walk did not visit every tape");
  run.export_csv = Measure([&](StepClock& clock) { Export(clock); });
  run.import_csv = Measure([&](StepClock& clock) { run.imported = Import(clock); });
  run.sqlite_import = Measure([&](StepClock& clock) {
    if (!ShellImport(clock)) clock = StepClock();
  });
  return run;
}

void PrintTapesRuns(const std::vector<TapesRun>& runs) {
  std::printf("\nsondrix-tapes on the same tapes (CSV), against the engine's own steps\n");
  std::printf("%-10s %-8s %10s %10s %-6s %10s %8s %8s\n", "N", "step", "wall s", "CPU s", "vs", "its wall s", "ratio",
              "target");
  for (const TapesRun& run : runs) {
    const double export_ratio = run.export_csv.seconds / run.walk.seconds;
    const double import_ratio = run.import_csv.seconds / run.add.seconds;
    std::printf("%-10d %-8s %10.3f %10.3f %-6s %10.3f %8.2f %8s\n", run.tape_count, "export", run.export_csv.seconds,
                run.export_csv.cpu_seconds, "walk", run.walk.seconds, export_ratio,
                Verdict(export_ratio, ExportTarget));
    std::printf("%-10d %-8s %10.3f %10.3f %-6s %10.3f %8.2f %8s\n", run.tape_count, "import", run.import_csv.seconds,
                run.import_csv.cpu_seconds, "add", run.add.seconds, import_ratio, Verdict(import_ratio, ImportTarget));
    std::printf("(the import's peak memory: %.0f MB, the pages of the files it maps included)\n",
                static_cast<double>(run.import_csv.peak_bytes) / 1e6);
    if (run.sqlite_import.seconds > 0) {
      const double shell_ratio = run.import_csv.seconds / run.sqlite_import.seconds;
      std::printf("%-10d %-8s %10.3f %10.3f %-6s %10.3f %8.2f %8s\n", run.tape_count, "import", run.import_csv.seconds,
                  run.import_csv.cpu_seconds, "sqlite3", run.sqlite_import.seconds, shell_ratio,
                  Verdict(shell_ratio, ShellImportTarget));
    }
    if (run.imported != run.tape_count)
      std::printf("(the import added %d of %d tapes: the others equal earlier ones)\n", run.imported, run.tape_count);
  }
  std::printf("(targets: export within %.1fx of the walk, import within %.1fx of the add and within %.1fx of the\n"
              " sqlite3 shell's .import of the same file into a table with the three indexes)\n",
              ExportTarget, ImportTarget, ShellImportTarget);
}

}  // namespace bench
