// A CUPS queue for tests, in place of the machine's own for as long as it
// lives: the default destination a test gives it, and the jobs it was sent.
//
//   testsupport::FakeCupsQueue cups;
//   cups.destination = platform::CupsDestination{"Office", platform::kCupsStopped, {}};
//   ... code under test ...
//   EXPECT_EQ(cups.jobs.size(), 1u);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cups_queue.h"

namespace testsupport {

class FakeCupsQueue : public platform::CupsQueue {
 public:
  struct Job {
    std::string name, pdf;
  };

  FakeCupsQueue() : previous_(platform::SetCupsQueue(this)) {}
  ~FakeCupsQueue() override { platform::SetCupsQueue(previous_); }
  FakeCupsQueue(const FakeCupsQueue&) = delete;
  FakeCupsQueue& operator=(const FakeCupsQueue&) = delete;

  std::optional<platform::CupsDestination> destination;  // none: no destination at all
  bool refuses_jobs = false;
  std::vector<Job> jobs;  // taken ones only

  std::optional<platform::CupsDestination> DefaultDestination() override { return destination; }
  bool PrintPdf(std::string_view job_name, std::string_view pdf) override {
    if (refuses_jobs || !destination) return false;
    jobs.push_back({std::string(job_name), std::string(pdf)});
    return true;
  }

 private:
  platform::CupsQueue* previous_;
};

}  // namespace testsupport
