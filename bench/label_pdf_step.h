// One label's PDF, as the "PDF" and "CUPS" ports make it: the label stream
// composed and drawn on the system's paper, for a tape with every field
// full. Reported apart from the engine's tables.
#pragma once

#include <cstddef>

namespace bench {

struct LabelPdfRun {
  double first_cpu_ms = 0;  // the first label of a run, finding the font included
  double cpu_ms = 0;        // each label after it, on average
  std::size_t bytes = 0;    // the PDF of one label
  int labels = 0;
};

LabelPdfRun RunLabelPdf();
void PrintLabelPdfRun(const LabelPdfRun& run);

}  // namespace bench
