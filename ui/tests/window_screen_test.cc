// Framed windows in the terminal: frames, headers, shadows, hot spots,
// scroll bars, exploding and restoring what they covered.
#include <gtest/gtest.h>

#include <string>

#include "ui/tests/demo_terminal.h"

namespace {

using uitest::Reports;

// The demo's background: a letter that depends on the cell.
std::string BackgroundAt(int col, int row) { return std::string(1, static_cast<char>('a' + (col + row) % 26)); }

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    t = uitest::StartDemo("frames");
    ASSERT_TRUE(t.Appears(" Double "));
    ASSERT_TRUE(t.WaitForQuiet());
  }
  testsupport::Terminal t;
};

struct CellCase {
  int col, row;
  const char* text;
};

TEST_F(Frames, DefaultAndDoubleFrameCharacters) {
  // clang-format off
  const CellCase cells[] = {
      {10, 3, "╒"}, {41, 3, "╕"}, {10, 11, "╘"}, {41, 11, "╛"}, {15, 3, "═"}, {15, 11, "═"}, {10, 4, "│"},
      {45, 13, "╔"}, {76, 13, "╗"}, {45, 21, "╚"}, {76, 21, "╝"}, {50, 13, "═"}, {45, 14, "║"}, {76, 20, "║"},
  };
  // clang-format on
  for (const CellCase& c : cells) EXPECT_EQ(t.At(c.col, c.row).text, c.text) << c.col << "," << c.row << t.Dump();
  EXPECT_EQ(t.AttrAt(10, 3), 0x30);  // frame pair
  EXPECT_EQ(t.AttrAt(12, 5), 0x30);  // text pair
}

TEST_F(Frames, HeadersAtTheSixPositions) {
  // clang-format off
  const CellCase headers[] = {
      {11, 3, " TL "}, {24, 3, " TC "}, {37, 3, " TR "}, {11, 11, " BL "}, {24, 11, " BC "}, {37, 11, " BR "},
      {57, 13, " Double "},
  };
  // clang-format on
  for (const CellCase& h : headers) {
    EXPECT_EQ(t.Text(h.col, h.row, static_cast<int>(std::string(h.text).size())), h.text) << h.col << "," << h.row;
    EXPECT_EQ(t.AttrAt(h.col + 1, h.row), 0x3F);
  }
}

TEST_F(Frames, ShadowKeepsTheCharactersBeneathDimmed) {
  // Window A's frame spans columns 10-41, rows 3-11: its shadow is columns
  // 42-43 from row 4 to 12 and row 12 from column 12.
  for (int row = 4; row <= 12; ++row) {
    for (int col : {42, 43}) {
      EXPECT_EQ(t.At(col, row).text, BackgroundAt(col, row)) << col << "," << row;
      EXPECT_EQ(t.AttrAt(col, row), 0x08) << col << "," << row;
    }
  }
  for (int col = 12; col <= 41; ++col) EXPECT_EQ(t.AttrAt(col, 12), 0x08) << col;
  EXPECT_EQ(t.At(20, 12).text, BackgroundAt(20, 12));
  // Outside it the background is untouched.
  EXPECT_EQ(t.AttrAt(11, 12), 0x17);
  EXPECT_EQ(t.AttrAt(42, 3), 0x17);
  EXPECT_EQ(t.AttrAt(44, 4), 0x17);
}

TEST_F(Frames, ScrollBarsWithArrowsTrackAndSlider) {
  // A: right edge rows 5-9, value 59 of 0-59 puts the slider on the last track cell.
  const CellCase bar[] = {{41, 5, "↑"},  {41, 6, "░"},  {41, 7, "░"},  {41, 8, "▓"},  {41, 9, "↓"}, {41, 10, "│"},
                          {47, 21, "←"}, {48, 21, "▓"}, {49, 21, "░"}, {73, 21, "░"}, {74, 21, "→"}};
  for (const CellCase& c : bar) EXPECT_EQ(t.At(c.col, c.row).text, c.text) << c.col << "," << c.row;
}

TEST_F(Frames, ClicksReportTheHotSpotOrBarCodeUnderThem) {
  // Reports: key, cell, then the code under it in window A and in window B.
  const struct {
    int col, row;
    const char* report;
  } clicks[] = {
      {12, 11, "key EF00 at 12,11 8 0"}, {13, 11, "key EF00 at 13,11 8 0"}, {14, 11, "key EF00 at 14,11 0 0"},
      {38, 11, "key EF00 at 38,11 7 0"}, {39, 3, "key EF00 at 39,3 9 0"},   {41, 5, "key EF00 at 41,5 1 0"},
      {41, 9, "key EF00 at 41,9 2 0"},   {41, 7, "key EF00 at 41,7 5 0"},   {47, 21, "key EF00 at 47,21 0 3"},
      {74, 21, "key EF00 at 74,21 0 4"}, {60, 21, "key EF00 at 60,21 0 5"}, {30, 6, "key EF00 at 30,6 0 0"},
  };
  for (const auto& c : clicks) {
    t.Click(c.col, c.row);
    EXPECT_TRUE(Reports(t, c.report));
  }
  t.Click(30, 6, 3);
  EXPECT_TRUE(Reports(t, "key EE00 at 30,6 0 0"));
  t.Click(30, 6, 2);
  EXPECT_TRUE(Reports(t, "key ED00 at 30,6 0 0"));
}

TEST_F(Frames, BarValueFollowsTheTrackCell) {
  const struct {
    int col;
    const char* report;
  } cells[] = {{48, "bar 0"}, {73, "bar 124"}, {60, "bar 60"}};
  for (const auto& c : cells) {
    t.Click(c.col, 21);
    t.Type("v");
    EXPECT_TRUE(Reports(t, c.report));
  }
}

TEST_F(Frames, ErasingRestoresWhatTheWindowAndItsShadowCovered) {
  t.Type("e");
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains(" Double "); })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
  for (const auto& [col, row] : {std::pair{45, 13}, {60, 17}, {77, 14}, {78, 20}, {50, 22}}) {
    EXPECT_EQ(t.At(col, row).text, BackgroundAt(col, row)) << col << "," << row;
    EXPECT_EQ(t.AttrAt(col, row), 0x17) << col << "," << row;
  }
  t.Type("d");
  ASSERT_TRUE(t.Appears(" Double "));
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  EXPECT_EQ(t.At(45, 13).text, "╔");
  EXPECT_EQ(t.AttrAt(77, 14), 0x08);
}

TEST_F(Frames, WindowsOpenExploding) {
  // The double-framed window grows from its middle: smaller frames are drawn first.
  const std::string out = t.Output();
  std::size_t corners = 0;
  for (auto at = out.find("╔"); at != std::string::npos; at = out.find("╔", at + 1)) ++corners;
  EXPECT_GE(corners, 4u);
}

TEST_F(Frames, ResizingTheTerminalRepaintsTheSameScreen) {
  const std::string before = t.Row(3) + t.Row(13) + t.Row(21);
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  t.Resize(100, 30);
  ASSERT_TRUE(t.WaitFor([&] { return t.Contains(" Double "); })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet()) << t.Dump();
  EXPECT_TRUE(t.Running());
  EXPECT_EQ(t.Text(1, 3, 80) + t.Text(1, 13, 80) + t.Text(1, 21, 80), before) << t.Dump();
  t.Click(12, 11);
  EXPECT_TRUE(Reports(t, "key EF00 at 12,11 8 0"));
}

TEST(WindowStatus, ComponentsThatCannotBeMadeReportWhy) {
  auto t = uitest::StartDemo("fail");
  EXPECT_TRUE(Reports(t, "window 1001 menu 1002"));
}

// Only the root of curses' panel deck is kept from the leak checker: a
// panel that the program never gives back is still reported.
TEST(LeakCheck, APanelNeverGivenBackIsReported) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "built without the leak checker";
#else
  auto t = uitest::StartDemo("leakpanel");
  ASSERT_TRUE(Reports(t, "panel made"));
  t.Type("Q");
  const auto code = t.WaitExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  const std::string out = t.Output();
  const auto report = out.find("LeakSanitizer");
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_NE(out.find("new_panel", report), std::string::npos) << out;
#endif
}

}  // namespace
