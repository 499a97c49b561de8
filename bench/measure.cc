#include "bench/measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>

namespace bench {
namespace {

// A field of /proc/self/status in kB ("VmHWM:", "VmRSS:"), as bytes.
uint64_t StatusField(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  std::string rest;
  while (status >> name) {
    // Only the first word of a line is compared, since getline drops the rest.
    if (name == field) {
      uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    std::getline(status, rest);
  }
  // 0 stands for a field not found; PeakMemory then turns to getrusage.
  return 0;
}

std::filesystem::path ProgramDirectory() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path();
  return program.parent_path();
}

}  // namespace

bool ResetPeakMemory() {
  // "5" asks the kernel to start the peak again from the present size.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // Forces the write now, so the stream's state shows whether the kernel accepted it.
  clear.flush();
  return static_cast<bool>(clear);
}

uint64_t PeakMemory() {
  if (uint64_t hwm = StatusField("VmHWM:")) return hwm;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this in kilobytes, as the peak of the process's whole life.
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

void SettleFiles() {
  const int here = ::open(".", O_RDONLY | O_DIRECTORY);
  if (here < 0) return;
  ::syncfs(here);
  ::close(here);
}

uint64_t ResidentMemory() { return StatusField("VmRSS:"); }

uint64_t MappedMemory() { return StatusField("RssFile:") + StatusField("RssShmem:"); }

std::string LoadAverages() {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(load >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
  // mkdtemp fills in the X's in place, so it needs a writable string.
  std::string pattern = (ProgramDirectory() / "run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("sondrix_bench: cannot make a scratch directory");
    std::exit(1);
  }
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code error;
  // Leaves the directory before removing it; the error codes keep the destructor from throwing on
  // a failed file operation.
  std::filesystem::current_path(previous_, error);
  std::filesystem::remove_all(path_, error);
}

}  // namespace bench
