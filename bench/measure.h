// What the benchmark measures: wall time on the steady clock and the
// process's CPU time, each summed over the stretches a step spends in the
// database (making tapes is left out), and the process's peak resident
// memory during a step. On a busy machine the CPU time is the steadier.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// Makes the bytes at p count as used, so that the compiler keeps a copy
// into them that nothing reads afterwards (the sides copy each record out
// and drop it, as a caller that only shows it would).
inline void KeepCopy(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// CPU seconds the process has used, user and system together.
double ProcessCpuSeconds();
// Resident pages that are mapped from files (the engine's mapped data file
// among them), as opposed to the heap's.
uint64_t MappedMemory();
// The machine's load averages over 1, 5 and 15 minutes, as the kernel
// gives them.
std::string LoadAverages();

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

  // With the clock stopped: the time so far is what the user waited for;
  // what follows is work the program does behind the user's back.
  void NoteUserWait() { user_wait_ = Seconds(); }
  double UserWait() const { return user_wait_ > 0 ? user_wait_ : Seconds(); }
  // With the clock stopped: the file pages mapped now count towards the
  // step's mapped memory.
  void NoteMapped() { mapped_ = std::max(mapped_, MappedMemory()); }
  uint64_t Mapped() const { return mapped_; }

 private:
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration spent_{};
  double cpu_started_ = 0;
  double cpu_spent_ = 0;
  double user_wait_ = 0;
  uint64_t mapped_ = 0;
};

struct StepResult {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t peak_bytes = 0;    // the whole process, mapped file pages included
  uint64_t mapped_bytes = 0;  // of which mapped from files, where a side noted it
  double wait_seconds = 0;    // what the user waited for, of the seconds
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
  malloc_trim(0);  // what the side before left free is no part of this step's peak
  ResetPeakMemory();
  const uint64_t mapped_before = MappedMemory();  // the program's own code, for one
  StepClock clock;
  step(clock);
  const uint64_t mapped = clock.Mapped() > mapped_before ? clock.Mapped() - mapped_before : 0;
  return {clock.Seconds(), clock.CpuSeconds(), PeakMemory(), mapped, clock.UserWait()};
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
