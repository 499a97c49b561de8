#include "platform/memory.h"

#include <sys/mman.h>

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
  // Measured once, at the first call; later changes in the machine's memory are not seen.
  static uint64_t free = StartingFree();
  return free;
}

}  // namespace

uint64_t FreeMemory() { return Free(); }

uint64_t LargestFreeBlock() { return Free(); }

bool TakeMemory(uint64_t bytes) {
  // Checked before subtracting, since the unsigned counter would wrap below zero.
  if (bytes > Free()) return false;
  Free() -= bytes;
  return true;
}

void GiveMemory(uint64_t bytes) { Free() += bytes; }

void SetFreeMemoryForTests(uint64_t bytes) { Free() = bytes; }

void* ReserveZeroedMemory(size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Huge pages would commit megabytes at the first touch of a few bytes.
  ::madvise(memory, bytes, MADV_NOHUGEPAGE);
  return memory;
}

void AllowHugePagesFrom(void* memory, size_t bytes, size_t from) {
  constexpr uintptr_t HugePage = uintptr_t{2} << 20;
  if (memory == nullptr || from >= bytes) return;
  // Rounds up to a 2 MiB boundary so that no huge page reaches below `from`: memory at 5 MiB with
  // `from` 2 MiB gives 7, rounded to 8 MiB.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + from + HugePage - 1) & ~(HugePage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + bytes;
  if (start < end) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void ReleaseZeroedMemory(void* memory, size_t bytes) {
  if (memory != nullptr) ::munmap(memory, bytes);
}

}  // namespace platform
