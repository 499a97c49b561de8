// The approximate position of a key on a scale, and the entry at a
// position: the browser's scroll bar. Expectations are worked out by hand
// from the two-level arithmetic.
#include <string>
#include <vector>

#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

using Approx = TreeTest;

struct PosCase {
  std::string key;
  int32_t rec;
  uint16_t scale;
  uint16_t position;
};

struct AtCase {
  uint16_t position;
  uint16_t scale;
  std::string key;  // empty with record number 0: before the first entry
  int32_t rec;
};

void ExpectPositions(Fileblock fb, int k, const std::vector<PosCase>& cases) {
  for (const PosCase& c : cases) {
    uint16_t position = 0xFFFF;
    ApproxKeyPos(fb, k, position, c.scale, c.key, c.rec);
    EXPECT_TRUE(IsamStatus.Ok) << c.key << ": " << IsamStatus.Error;
    EXPECT_EQ(position, c.position) << c.key << " on scale " << c.scale;
  }
}

void ExpectEntries(Fileblock fb, int k, const std::vector<AtCase>& cases) {
  for (const AtCase& c : cases) {
    std::string key = "unchanged";
    int32_t rec = -1;
    ApproxKeyAt(fb, k, c.position, c.scale, key, rec);
    EXPECT_TRUE(IsamStatus.Ok) << c.position << ": " << IsamStatus.Error;
    EXPECT_EQ(key, c.key) << c.position << "/" << c.scale;
    EXPECT_EQ(rec, c.rec) << c.position << "/" << c.scale;
  }
}

TEST_F(Approx, OnAOnePageRoot) {
  AddRange(Unique, 1, 9);  // a root leaf of 9 items
  ExpectEntries(fb(), Unique,
                {{0, 100, "", 0},
                 {100, 100, NumKey(9), 9},
                 {50, 100, NumKey(4), 4},  // 500 div 101
                 {11, 100, NumKey(1), 1},  // 110 div 101
                 {10, 100, "", 0},
                 {1, 1, NumKey(9), 9},    // 5 + h 10 − 5, cut to 9
                 {0, 1, NumKey(5), 5}});  // 0 + h 10 − 5
  ExpectPositions(fb(), Unique,
                  {{NumKey(1), 1, 100, 10},   // 48 × 101 div 480
                   {NumKey(9), 9, 100, 90},   // 432 × 101 div 480
                   {NumKey(0), 0, 100, 0},    // before every entry
                   {NumKey(10), 0, 100, 90},  // after every entry
                   {NumKey(5), 0, 9, 5},      // 240 × 10 div 480
                   {NumKey(9), 9, 0xFFFF, 58982}});
  EXPECT_EQ(index(Unique).Depth, 0);  // the position is left alone
}

TEST_F(Approx, OnATwoLevelTree) {
  AddRange(Unique, 1, 63);  // root {32}; leaves 1 … 31 and 33 … 63
  ExpectPositions(fb(), Unique,
                  {{NumKey(32), 0, 100, 50},   // Rel 48, Total 96
                   {NumKey(1), 0, 100, 1},     // I1 0, I2 1: Rel 1
                   {NumKey(31), 0, 100, 50},   // t 96: Rel 48
                   {NumKey(33), 0, 100, 52},   // t 3: Rel 48 + 2
                   {NumKey(63), 0, 100, 100},  // 101 is cut to the scale
                   {NumKey(0), 0, 100, 0}});
  ExpectEntries(fb(), Unique,
                {{0, 100, "", 0},
                 {1, 100, "", 0},               // x 0
                 {2, 100, NumKey(1), 1},        // x 1: t 1, j 1
                 {3, 100, NumKey(2), 2},        // x 2: j 2 by rule
                 {4, 100, NumKey(2), 2},        // x 3: t 3, j 2
                 {50, 100, NumKey(31), 31},     // x 47: t 62, j 31
                 {51, 100, NumKey(32), 32},     // x 48: the root's item
                 {100, 100, NumKey(63), 63}});  // x 95: j 31 of the right leaf
}

TEST_F(Approx, RefusesBadScalesAndEmptyIndexes) {
  uint16_t position = 0;
  std::string key;
  int32_t rec = 0;
  ApproxKeyPos(fb(), Unique, position, 0, "A", 0);
  EXPECT_EQ(IsamStatus.Error, 10425);
  ApproxKeyPos(fb(), 0, position, 0, "A", 0);  // the scale is checked first
  EXPECT_EQ(IsamStatus.Error, 10425);
  ApproxKeyPos(fb(), Unique, position, 10, "A", 0);
  EXPECT_EQ(IsamStatus.Error, 10285);
  ApproxKeyAt(fb(), Unique, 11, 10, key, rec);
  EXPECT_EQ(IsamStatus.Error, 10420);
  ApproxKeyAt(fb(), Unique, 0, 0, key, rec);
  EXPECT_EQ(IsamStatus.Error, 10420);
  ApproxKeyAt(fb(), 0, 11, 10, key, rec);
  EXPECT_EQ(IsamStatus.Error, 10420);
  ApproxKeyAt(fb(), Unique, 10, 10, key, rec);
  EXPECT_EQ(IsamStatus.Error, 10280);
  EXPECT_FALSE(IsamStatus.Ok);
}

}  // namespace
}  // namespace isam::test
