// Attribute bytes on colour and monochrome terminals.
#include <gtest/gtest.h>

#include "ui/tests/demo_terminal.h"

namespace {

// The demo shows attribute a at column 5 + a % 16, row 3 + a / 16, the
// common set's pairs on row 21 and the dialog set's on row 22 from column 5.
int ColOf(int a) { return 5 + a % 16; }
int RowOf(int a) { return 3 + a / 16; }

TEST(ColourScreen, EveryAttributeByteShowsAsItself) {
  auto t = uitest::StartDemo("colours");
  ASSERT_TRUE(uitest::Reports(t, "colour"));
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(t.AttrAt(ColOf(a), RowOf(a)), a) << std::hex << a;
  }
  // The PC's blue is curses' blue: attribute 0x1E is yellow on blue.
  const testsupport::Cell cell = t.At(ColOf(0x1E), RowOf(0x1E));
  EXPECT_EQ(cell.fg, 11);
  EXPECT_EQ(cell.bg, 4);
}

// The program's two colour sets, pair by pair, colour value / monochrome
// value, written out here rather than taken from the table the toolkit draws
// with, so that a wrong value there shows.
struct Pair {
  int colour, mono;
};
constexpr Pair kCommonSet[31] = {
    {0x30, 0x07}, {0x31, 0x0F}, {0x71, 0x0F}, {0x71, 0x0F}, {0x08, 0x0F}, {0x1F, 0x70}, {0x30, 0x0F}, {0x3F, 0x07},
    {0x17, 0x07}, {0x31, 0x0F}, {0x1F, 0x70}, {0x07, 0x07}, {0x07, 0x07}, {0x07, 0x0F}, {0x07, 0x0F}, {0x3E, 0x0F},
    {0x3F, 0x70}, {0x1E, 0x0F}, {0x31, 0x0F}, {0x1E, 0x0F}, {0x1F, 0x70}, {0x17, 0x07}, {0x3F, 0x0F}, {0x1F, 0x0F},
    {0x3F, 0x70}, {0x35, 0x0F}, {0x31, 0x0F}, {0x34, 0x70}, {0x3E, 0x07}, {0x3F, 0x70}, {0x4F, 0x70},
};
constexpr Pair kDialogSet[11] = {
    {0x0F, 0x0F}, {0x03, 0x70}, {0x3F, 0x70}, {0x1E, 0x70}, {0x1F, 0x70}, {0x70, 0x07},
    {0x38, 0x07}, {0x70, 0x70}, {0x07, 0x07}, {0x7F, 0x70}, {0x7F, 0x70},
};

TEST(ColourScreen, ColourPairsUseTheirColourValue) {
  auto t = uitest::StartDemo("colours");
  ASSERT_TRUE(uitest::Reports(t, "colour"));
  for (int p = 1; p <= 31; ++p) EXPECT_EQ(t.AttrAt(4 + p, 21), kCommonSet[p - 1].colour) << p;
  for (int p = 1; p <= 11; ++p) EXPECT_EQ(t.AttrAt(4 + p, 22), kDialogSet[p - 1].colour) << p;
}

TEST(MonochromeScreen, PairsUseTheirMonochromeValue) {
  auto t = uitest::StartDemo("colours", "xterm-mono");
  ASSERT_TRUE(uitest::Reports(t, "mono"));
  for (int p = 1; p <= 31; ++p) EXPECT_EQ(t.AttrAt(4 + p, 21), kCommonSet[p - 1].mono) << p;
  for (int p = 1; p <= 11; ++p) EXPECT_EQ(t.AttrAt(4 + p, 22), kDialogSet[p - 1].mono) << p;
}

TEST(MonochromeScreen, TheMonochromeValuesShowAsTheAdapterShowedThem) {
  auto t = uitest::StartDemo("colours", "xterm-mono");
  ASSERT_TRUE(uitest::Reports(t, "mono"));
  const struct {
    int attr;
    bool bold, reverse, underline;
  } cases[] = {
      {0x07, false, false, false}, {0x0F, true, false, false}, {0x70, false, true, false}, {0x01, false, false, true}};
  for (const auto& c : cases) {
    const testsupport::Cell cell = t.At(ColOf(c.attr), RowOf(c.attr));
    EXPECT_EQ(cell.text, "A") << std::hex << c.attr;
    EXPECT_EQ(cell.bold, c.bold) << std::hex << c.attr;
    EXPECT_EQ(cell.reverse, c.reverse) << std::hex << c.attr;
    EXPECT_EQ(cell.underline, c.underline) << std::hex << c.attr;
    EXPECT_EQ(cell.fg, -1) << std::hex << c.attr;
  }
  // 0x00 shows nothing.
  EXPECT_TRUE(t.At(ColOf(0x00), RowOf(0x00)).Blank());
}

}  // namespace
