#include "bench/label_pdf_step.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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
  return run;
}

void PrintLabelPdfRun(const LabelPdfRun& run) {
  const bool met = run.cpu_ms < kCpuTargetMs && run.bytes < kSizeTarget;
  std::printf("\nLabel PDF (every field full, %d labels after the first)\n", run.labels);
  std::printf("%-24s %12s %12s %10s %8s\n", "step", "first CPU ms", "CPU ms each", "bytes", "target");
  std::printf("%-24s %12.2f %12.2f %10zu %8s\n", "compose and write PDF", run.first_cpu_ms, run.cpu_ms, run.bytes,
              met ? "met" : "MISSED");
  std::printf("(target: under %.0f ms of CPU and %zu KB a label)\n", kCpuTargetMs, kSizeTarget / 1024);
}

}  // namespace bench
