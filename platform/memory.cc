#include "platform/memory.h"

#include <fstream>
#include <optional>
#include <string>

namespace platform {
namespace {

// MemAvailable of /proc/meminfo in bytes, when the kernel reports it.
std::optional<uint64_t> MachineAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  uint64_t kib = 0;
  std::string unit;
  while (meminfo >> name >> kib >> unit) {
    if (name == "MemAvailable:") return kib * 1024;
  }
  return std::nullopt;
}

uint64_t StartingFree() {
  std::optional<uint64_t> available = MachineAvailable();
  if (available && *available < NotionalHeapLimit) return *available;
  return NotionalHeapLimit;
}

uint64_t& Free() {
  static uint64_t free = StartingFree();
  return free;
}

}  // namespace

uint64_t FreeMemory() { return Free(); }

uint64_t LargestFreeBlock() { return Free(); }

bool TakeMemory(uint64_t bytes) {
  if (bytes > Free()) return false;
  Free() -= bytes;
  return true;
}

void GiveMemory(uint64_t bytes) { Free() += bytes; }

void SetFreeMemoryForTests(uint64_t bytes) { Free() = bytes; }

}  // namespace platform
