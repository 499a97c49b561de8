// How far a long command has come, on one line of standard error while it
// is a terminal: "sondrix-tapes: import: 12000 of 100000 tapes", drawn
// over itself and cleared at the end. Never in a pipe or a file.
#pragma once

#include <cstdint>
#include <string>

#include "tapes/commands.h"

namespace tapes {

// Fewer tapes than this go by too fast to need a line.
inline constexpr int64_t ProgressFrom = 5000;

class Progress {
 public:
  // `what` names the work ("import"); `all` the tapes it goes through.
  Progress(const Streams& io, std::string what, int64_t all);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of all tapes are done; the line is drawn again each hundredth.
  void Show(int64_t done) {
    if (shown_ && done >= next_) Draw(done);
  }
  // The same line for the next part of the work; with `all` 0 it is
  // cleared, before a message.
  void Restart(std::string what, int64_t all);

 private:
  void Draw(int64_t done);
  void Clear();

  std::ostream& err_;
  bool terminal_;
  bool shown_ = false;
  std::string what_;
  int64_t all_ = 0;
  int64_t next_ = 0;
};

}  // namespace tapes
