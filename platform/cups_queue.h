// The system's CUPS scheduler as the printer layer reaches it: the default
// destination's state, and one PDF job sent to it. libcups finds the
// scheduler and the default destination by its own conventions (lpoptions,
// the server's default). Tests put their own queue in place, so that no test
// prints on the machine's printers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// IPP printer-state values.
inline constexpr int kCupsIdle = 3, kCupsProcessing = 4, kCupsStopped = 5;

struct CupsDestination {
  std::string name;
  int state = kCupsIdle;
  std::vector<std::string> reasons;  // printer-state-reasons keywords, "none" left out
};

class CupsQueue {
 public:
  virtual ~CupsQueue() = default;
  // The default destination, none when there is no destination at all.
  virtual std::optional<CupsDestination> DefaultDestination();
  // Sends `pdf` to the default destination as one job named `job_name`
  // (UTF-8), to be printed at its true size (print-scaling=none); true when
  // the scheduler took the whole document.
  virtual bool PrintPdf(std::string_view job_name, std::string_view pdf);
};

// The queue in use: the machine's own unless a test set another.
CupsQueue& CurrentCupsQueue();
// Puts `queue` in place (nullptr: the machine's own again) and returns the
// one that was.
CupsQueue* SetCupsQueue(CupsQueue* queue);

}  // namespace platform
