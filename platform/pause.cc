/*
 * Pause turns a step count into microseconds and passes them to the installed sleeper, which is
 * never null because null is swapped for the real sleep.
 */
#include "platform/pause.h"

#include <thread>
#include <utility>

namespace platform {
namespace {

void Sleep(std::chrono::microseconds length) { std::this_thread::sleep_for(length); }

PauseSleeper current_sleeper = Sleep;

}  // namespace

void Pause(std::uint32_t count) { current_sleeper(PauseLength(count)); }

PauseSleeper SetPauseSleeper(PauseSleeper sleeper) {
  return std::exchange(current_sleeper, sleeper != nullptr ? sleeper : Sleep);
}

}  // namespace platform
