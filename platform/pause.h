// Pauses: the short waits after a message that the user should read before
// the screen changes. Lengths are given as counts of the old busy loop, which
// on its machines ran about 350 000 steps a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t PauseStepsPerSecond = 350'000;

// How long a pause of `count` steps lasts: 100 000 about a third of a
// second, 350 000 one second.
constexpr std::chrono::microseconds PauseLength(std::uint32_t count) {
  return std::chrono::microseconds(std::uint64_t{count} * 1'000'000 / PauseStepsPerSecond);
}

// Waits PauseLength(count).
void Pause(std::uint32_t count);

// Replaces the wait that Pause performs (nullptr: the real sleep) and returns
// the previous one, so that tests need not wait.
using PauseSleeper = void (*)(std::chrono::microseconds length);
PauseSleeper SetPauseSleeper(PauseSleeper sleeper);

}  // namespace platform
