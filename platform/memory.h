// The notional free heap. The engine sizes its page cache and copy buffers
// from the free memory it has, as it must under DOS; here free memory is a
// counter that starts at what the machine has available, at most 1 GiB, and
// counts down as the engine takes buffers.
//
// Large, long-lived buffers (the page cache) are reserved address space
// whose memory the machine commits page by page on first touch, so a
// cache sized for a big collection costs a small one nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr uint64_t NotionalHeapLimit = uint64_t{1} << 30;

// Bytes free in the notional heap.
uint64_t FreeMemory();
// The largest single block that could be had: the whole free amount, since
// the notional heap never fragments.
uint64_t LargestFreeBlock();
// Takes bytes from the notional heap; false (and nothing taken) when fewer
// are free.
bool TakeMemory(uint64_t bytes);
// Gives back bytes taken before.
void GiveMemory(uint64_t bytes);

// Tests: makes the notional heap hold exactly `bytes` free from now on.
void SetFreeMemoryForTests(uint64_t bytes);

// Reserves `bytes` of zero-filled memory committed only where it is first
// written; nullptr when the address space cannot be had. Counts nothing in
// the notional heap: callers take what they stand for there themselves.
void* ReserveZeroedMemory(size_t bytes);
// Lets the machine back the reserved memory with huge pages from byte
// `from` on: a big collection's cache, read at random, then misses the
// address translation caches far less, and a small collection, which never
// reaches that far, commits no more than before.
void AllowHugePagesFrom(void* memory, size_t bytes, size_t from);
// Gives back memory from ReserveZeroedMemory of the same size.
void ReleaseZeroedMemory(void* memory, size_t bytes);

}  // namespace platform
