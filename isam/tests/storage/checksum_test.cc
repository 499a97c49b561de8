// The journal's CRC-32C: the standard check value, and the processor's
// instruction and the portable tables agreeing with a bit-by-bit reference
// at every length and alignment a record write can have.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "isam/checksum.h"

namespace isam::test {
namespace {

uint32_t BitByBit(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
  }
  return ~c;
}

TEST(Checksum, TheCheckValueOfCrc32c) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32c(text, sizeof text), 0xE3069283u);
  EXPECT_EQ(Crc32cPortable(text, sizeof text), 0xE3069283u);
  EXPECT_EQ(Crc32c(text, 0), 0u);
}

TEST(Checksum, BothWaysAgreeAtEveryLengthAndAlignment) {
  std::mt19937 random(17);
  std::vector<uint8_t> bytes(2600);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  for (size_t start = 0; start < 8; ++start) {
    for (size_t n :
         {size_t{1}, size_t{4}, size_t{7}, size_t{8}, size_t{9}, size_t{20}, size_t{63}, size_t{2455}, size_t{2591}}) {
      const uint32_t expected = BitByBit(bytes.data() + start, n);
      EXPECT_EQ(Crc32c(bytes.data() + start, n), expected) << start << " " << n;
      EXPECT_EQ(Crc32cPortable(bytes.data() + start, n), expected) << start << " " << n;
    }
  }
}

}  // namespace
}  // namespace isam::test
