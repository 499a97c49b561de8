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
  bool refuses_jobs = false;                             // with `refusal` as the scheduler's reason
  std::string refusal = "client-error-not-possible";
  bool silent = false;    // the scheduler answers nothing within the time limit
  std::vector<Job> jobs;  // taken ones only, numbered from 1

  platform::CupsLookup DefaultDestination() override {
    using Outcome = platform::CupsLookup::Outcome;
    if (silent) return {Outcome::kNoAnswer, {}};
    if (!destination) return {Outcome::kNoDestination, {}};
    return {Outcome::kFound, *destination};
  }
  platform::CupsJob PrintPdf(std::string_view job_name, std::string_view pdf) override {
    using Outcome = platform::CupsJob::Outcome;
    if (silent) return {Outcome::kNoAnswer, "", 0, ""};
    if (refuses_jobs || !destination) return {Outcome::kRefused, destination ? destination->name : "", 0, refusal};
    jobs.push_back({std::string(job_name), std::string(pdf)});
    return {Outcome::kTaken, destination->name, static_cast<int>(jobs.size()), ""};
  }

 private:
  platform::CupsQueue* previous_;
};

}  // namespace testsupport
