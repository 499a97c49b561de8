#include "bench/label_pdf_step.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/measure.h"
#include "config/settings.h"
#include "print/label_pdf.h"
#include "print/print.h"
#include "tapedb/tape_record.h"

namespace bench {
namespace {

constexpr int kLabels = 200;
constexpr double kCpuTargetMs = 20;
constexpr std::size_t kSizeTarget = 50 * 1024;
constexpr int kSheetLabels = 1000;
constexpr double kSheetSecondsTarget = 2;
constexpr std::uint64_t kSheetBytesTarget = 15ull * 1024 * 1024;  // memory added, and the file

std::string Text(char first, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i == 0 ? first : 'a' + (i * 7 + first) % 26);
  return s;
}

tapedb::TapeRecord FullTape() {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  tape.Artist.Set(Text('A', 55));
  tape.SideATitle.Set(Text('K', 55));
  tape.SideBTitle.Set(Text('S', 55));
  for (std::size_t n = 0; n < tapedb::TracksPerSide; ++n) {
    tape.SideATracks[n].Set(Text(static_cast<char>('A' + n % 26), 30));
    tape.SideBTracks[n].Set(Text(static_cast<char>('a' + n % 26), 30));
  }
  return tape;
}

// One label from the tape's record to the PDF's bytes.
std::size_t MakeOne(const tapedb::TapeRecord& tape, const print::PrinterCodes& codes, const print::Paper& paper) {
  const std::string label = print::ComposeLabel(tape, true, codes);
  const std::optional<std::string> pdf = print::CentredLabelPdf(label, true, paper, print::LabelTitle(tape));
  if (!pdf) {
    std::fprintf(stderr, "sondrix_bench: the label's PDF could not be made\n");
    std::exit(1);
  }
  return pdf->size();
}

// A sheet of `count` labels, each tape's artist its own, written to a
// file in a scratch folder as sondrix-tapes writes it.
void RunSheet(LabelPdfRun& run, const tapedb::TapeRecord& full, const print::PrinterCodes& codes) {
  const ScratchDirectory scratch;
  run.sheet_labels = kSheetLabels;
  uint64_t before = 0;
  const StepResult result = Measure([&](StepClock& clock) {
    before = ResidentMemory();
    clock.Start();
    std::vector<std::string> streams;
    streams.reserve(kSheetLabels);
    tapedb::TapeRecord tape = full;
    for (int i = 0; i < kSheetLabels; ++i) {
      tape.Artist.Set(Text(static_cast<char>('A' + i % 26), 50) + std::to_string(i));
      streams.push_back(print::ComposeLabel(tape, true, codes));
    }
    const print::Sheet sheet = print::LaySheet(print::kA4Paper, streams.front(), print::kCropAndFoldMarks);
    const std::vector<print::LabelPage> pages = print::SheetPages(sheet, streams, true, 0);
    std::FILE* file = std::fopen("sheet.pdf", "wb");
    const bool written =
        file != nullptr &&
        print::WriteLabelPdf(
            [&](std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); },
            pages, sheet.page, "Sondrix labels", sheet.extras);
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "sondrix_bench: the sheet's PDF could not be written\n");
      std::exit(1);
    }
    clock.Stop();
  });
  run.sheet_cpu_s = result.cpu_seconds;
  run.sheet_wall_s = result.seconds;
  run.sheet_memory = result.peak_bytes > before ? result.peak_bytes - before : 0;
  run.sheet_bytes = static_cast<std::size_t>(std::filesystem::file_size("sheet.pdf"));
}

}  // namespace

LabelPdfRun RunLabelPdf() {
  const tapedb::TapeRecord tape = FullTape();
  const print::PrinterCodes codes = print::DecodePrinterCodes(config::NewProgramFileSettings);
  const print::Paper paper = print::SystemPaper();
  LabelPdfRun run;
  run.labels = kLabels;
  double started = ProcessCpuSeconds();
  run.bytes = MakeOne(tape, codes, paper);
  run.first_cpu_ms = (ProcessCpuSeconds() - started) * 1000;
  started = ProcessCpuSeconds();
  for (int i = 0; i < kLabels; ++i) MakeOne(tape, codes, paper);
  run.cpu_ms = (ProcessCpuSeconds() - started) * 1000 / kLabels;
  RunSheet(run, tape, codes);
  return run;
}

void PrintLabelPdfRun(const LabelPdfRun& run) {
  const bool met = run.cpu_ms < kCpuTargetMs && run.bytes < kSizeTarget;
  std::printf("\nLabel PDF (every field full, %d labels after the first)\n", run.labels);
  std::printf("%-24s %12s %12s %10s %8s\n", "step", "first CPU ms", "CPU ms each", "bytes", "target");
  std::printf("%-24s %12.2f %12.2f %10zu %8s\n", "compose and write PDF", run.first_cpu_ms, run.cpu_ms, run.bytes,
              met ? "met" : "MISSED");
  std::printf("(target: under %.0f ms of CPU and %zu KB a label)\n", kCpuTargetMs, kSizeTarget / 1024);
  const bool sheet_met = run.sheet_cpu_s < kSheetSecondsTarget && run.sheet_memory < kSheetBytesTarget &&
                         run.sheet_bytes < kSheetBytesTarget;
  std::printf("\nLabel sheet (%d labels, every field full, two to an A4 page, to a file)\n", run.sheet_labels);
  std::printf("%-24s %12s %12s %12s %12s %8s\n", "step", "CPU s", "wall s", "memory MB", "file MB", "target");
  std::printf("%-24s %12.2f %12.2f %12.1f %12.1f %8s\n", "compose and write sheet", run.sheet_cpu_s, run.sheet_wall_s,
              run.sheet_memory / 1048576.0, run.sheet_bytes / 1048576.0, sheet_met ? "met" : "MISSED");
  std::printf("(target: under %.0f s of CPU, under %llu MB of memory added and of file)\n", kSheetSecondsTarget,
              static_cast<unsigned long long>(kSheetBytesTarget / 1048576));
}

}  // namespace bench
