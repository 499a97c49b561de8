#include "tapes/progress.h"

#include <algorithm>
#include <ostream>

namespace tapes {

Progress::Progress(const Streams& io, std::string what, int64_t all) : err_(io.err), terminal_(io.err_is_terminal) {
  Restart(std::move(what), all);
}

Progress::~Progress() { Clear(); }

void Progress::Restart(std::string what, int64_t all) {
  const bool show = terminal_ && all >= ProgressFrom;
  if (!show) Clear();
  what_ = std::move(what);
  all_ = all;
  next_ = 0;
  shown_ = show;
  if (shown_) Draw(0);
}

void Progress::Draw(int64_t done) {
  // \r to the line's start, CSI K erases what a longer line left after it.
  err_ << "\rsondrix-tapes: " << what_ << ": " << done << " of " << all_ << " tapes\x1b[K" << std::flush;
  next_ = done + std::max<int64_t>(1, all_ / 100);
}

void Progress::Clear() {
  if (!terminal_ || !shown_) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace tapes
