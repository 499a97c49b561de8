// What the benchmark measures: wall time on the steady clock and the
// process's CPU time, each summed over the stretches a step spends in the
// database (making tapes is left out), and the process's peak resident
// memory during a step. On a busy machine the CPU time is the steadier.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace bench {

// CPU seconds the process has used, user and system together.
double ProcessCpuSeconds();

class StepClock {
 public:
  void Start() {
    started_ = std::chrono::steady_clock::now();
    cpu_started_ = ProcessCpuSeconds();
  }
  void Stop() {
    spent_ += std::chrono::steady_clock::now() - started_;
    cpu_spent_ += ProcessCpuSeconds() - cpu_started_;
  }
  double Seconds() const { return std::chrono::duration<double>(spent_).count(); }
  double CpuSeconds() const { return cpu_spent_; }

 private:
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration spent_{};
  double cpu_started_ = 0;
  double cpu_spent_ = 0;
};

struct StepResult {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t peak_bytes = 0;
};

// Starts a new peak at the present resident size. False where the kernel
// cannot do that; peaks are then the whole run's so far.
bool ResetPeakMemory();
// The peak resident size since the last reset (or since the start).
uint64_t PeakMemory();
uint64_t ResidentMemory();

// Writes every changed file of the current directory's file system to the
// disk, so that no step pays for the write-back of the one before.
void SettleFiles();

// Runs `step` on settled files with a fresh clock and a fresh peak.
template <class Step>
StepResult Measure(Step&& step) {
  SettleFiles();
  ResetPeakMemory();
  StepClock clock;
  step(clock);
  return {clock.Seconds(), clock.CpuSeconds(), PeakMemory()};
}

// A fresh, empty directory beside the benchmark program, made the current
// directory (the engine writes its files there) until the object goes;
// then it is removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace bench
