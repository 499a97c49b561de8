// The system's CUPS scheduler as the printer layer reaches it: the default
// destination's state, and one PDF job sent to it. libcups finds the
// scheduler and the default destination by its own conventions (lpoptions,
// the server's default). Every call goes over a connection of its own with
// a time limit, so that a scheduler that hangs cannot hold the screen.
// Tests put their own queue in place, so that no test prints on the
// machine's printers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// IPP printer-state values.
inline constexpr int kCupsIdle = 3, kCupsProcessing = 4, kCupsStopped = 5;
// How long the scheduler may keep a call waiting, connecting included.
inline constexpr int kCupsTimeLimitSeconds = 10;

struct CupsDestination {
  std::string name;
  int state = kCupsIdle;
  std::vector<std::string> reasons;  // printer-state-reasons keywords, "none" left out
  std::string message;               // printer-state-message (UTF-8), often empty
  bool accepting = true;             // printer-is-accepting-jobs
};

// What the scheduler said of the default destination.
struct CupsLookup {
  enum class Outcome { kFound, kNoDestination, kNoAnswer };
  Outcome outcome = Outcome::kNoDestination;
  CupsDestination destination;  // when found
};

// What became of a job.
struct CupsJob {
  enum class Outcome { kTaken, kRefused, kNoAnswer };
  Outcome outcome = Outcome::kRefused;
  std::string queue;    // the destination it went to
  int id = 0;           // its number there, when taken
  std::string message;  // the scheduler's reason (UTF-8), when refused
};

class CupsQueue {
 public:
  virtual ~CupsQueue() = default;
  virtual CupsLookup DefaultDestination();
  // Sends `pdf` to the default destination as one job named `job_name`
  // (UTF-8), to be printed at its true size (print-scaling=none); taken
  // only when the scheduler took the whole document.
  virtual CupsJob PrintPdf(std::string_view job_name, std::string_view pdf);
};

// The queue in use: the machine's own unless a test set another.
CupsQueue& CurrentCupsQueue();
// Puts `queue` in place (nullptr: the machine's own again) and returns the
// one that was.
CupsQueue* SetCupsQueue(CupsQueue* queue);

}  // namespace platform
