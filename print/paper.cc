// The system's paper through libpaper, which keeps its own conventions
// (on Debian /etc/papersize, or the file PAPERCONF names).
#include <paper.h>

#include <cstdlib>

#include "print/label_pdf.h"

namespace print {

Paper SystemPaper() {
  constexpr double kMmPerPoint = 25.4 / 72;
  Paper paper = kA4Paper;
  paperinit();
  // NULL when no paper is set at all.
  char* name = systempapername();
  if (name != nullptr) {
    if (const struct paper* info = paperinfo(name)) {
      paper = {paperpswidth(info) * kMmPerPoint, paperpsheight(info) * kMmPerPoint};
    }
    std::free(name);
  }
  paperdone();
  return paper;
}

}  // namespace print
