/*
 * Checks that a count turns into a length at 350,000 counts per second, and that the wait goes
 * through a replaceable sleeper, here one that only notes each length.
 */
#include "platform/pause.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using std::chrono::microseconds;

TEST(PauseTest, LengthGrowsWithTheCount) {
  struct Case {
    std::uint32_t count;
    microseconds length;
  };
  // Fractions are dropped: 100,000 * 20 / 7 is 285,714.28. The last row needs arithmetic wider
  // than 32 bits.
  const Case cases[] = {
      {0, microseconds(0)},
      {100'000, microseconds(285'714)},
      {350'000, microseconds(1'000'000)},
      {700'000, microseconds(2'000'000)},
      {UINT32_MAX, microseconds(12'271'335'128)},
  };
  for (const Case& c : cases) EXPECT_EQ(PauseLength(c.count), c.length) << c.count;
}

std::vector<microseconds> waits;
void RecordWait(microseconds length) { waits.push_back(length); }

TEST(PauseTest, PauseWaitsThroughTheSleeper) {
  waits.clear();
  const PauseSleeper previous = SetPauseSleeper(RecordWait);
  Pause(350'000);
  Pause(100'000);
  EXPECT_EQ(SetPauseSleeper(previous), RecordWait);
  EXPECT_EQ(waits, (std::vector<microseconds>{PauseLength(350'000), PauseLength(100'000)}));
}

}  // namespace
}  // namespace platform
