// One label's PDF, as the "PDF" and "CUPS" ports make it: the label stream
// composed and drawn on the system's paper, for a tape with every field
// full; and a sheet of many such labels written to a file, as
// `sondrix-tapes labels` writes it. Reported apart from the engine's tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

struct LabelPdfRun {
  double first_cpu_ms = 0;  // the first label of a run, finding the font included
  double cpu_ms = 0;        // each label after it, on average
  std::size_t bytes = 0;    // the PDF of one label
  int labels = 0;

  int sheet_labels = 0;    // on the sheet, two to an A4 page
  double sheet_cpu_s = 0;  // composing and drawing them all, writing the file
  double sheet_wall_s = 0;
  std::uint64_t sheet_memory = 0;  // the process's peak resident size above what it was before
  std::size_t sheet_bytes = 0;     // the file
};

LabelPdfRun RunLabelPdf();
void PrintLabelPdfRun(const LabelPdfRun& run);

}  // namespace bench
