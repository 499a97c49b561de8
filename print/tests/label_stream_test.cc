// The printer's reading of a label stream: the line spacing each spacing
// command sets, seen in where the next line's characters land.
#include <gtest/gtest.h>

#include <string>

#include "print/label_pdf.h"

namespace print {
namespace {

// ESC and a command, with its argument byte when it takes one.
std::string Esc(char command) { return std::string{'\x1b', command}; }
std::string Esc(char command, unsigned char n) { return std::string{'\x1b', command, static_cast<char>(n)}; }
const std::string kTwoLines = "A\r\nB";

struct SpacingCase {
  const char* name;
  std::string stream;  // ends in the two lines "A" and "B"
  double spacing_in;   // where B lands, and the height of its cell
};
void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }

class LineSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(LineSpacingTest, TheNextLineLiesOneSpacingLower) {
  const PrintedCard card = InterpretLabelStream(GetParam().stream);
  ASSERT_EQ(card.cells.size(), 2u);
  EXPECT_EQ(card.cells[1].byte, 'B');
  EXPECT_DOUBLE_EQ(card.cells[0].top_in, 0);
  EXPECT_DOUBLE_EQ(card.cells[1].top_in, GetParam().spacing_in);
  EXPECT_DOUBLE_EQ(card.cells[1].height_in, GetParam().spacing_in);
  EXPECT_DOUBLE_EQ(card.height_in, GetParam().spacing_in);
}

// ESC 3 n: n/216 inch; ESC A n: n/72 inch; ESC 0 1/8; ESC 2 1/6; ESC @ back
// to the 1/6 inch of power-up. Arguments are bytes 0-255.
INSTANTIATE_TEST_SUITE_P(Commands, LineSpacingTest,
                         ::testing::Values(SpacingCase{"PowerUp", kTwoLines, 1.0 / 6},
                                           SpacingCase{"Esc3", Esc('3', 30) + kTwoLines, 30.0 / 216},
                                           SpacingCase{"Esc3HighByte", Esc('3', 255) + kTwoLines, 255.0 / 216},
                                           SpacingCase{"EscA", Esc('A', 10) + kTwoLines, 10.0 / 72},
                                           SpacingCase{"EscAHighByte", Esc('A', 200) + kTwoLines, 200.0 / 72},
                                           SpacingCase{"Esc0", Esc('0') + kTwoLines, 1.0 / 8},
                                           SpacingCase{"Esc2AfterEsc0", Esc('0') + Esc('2') + kTwoLines, 1.0 / 6},
                                           SpacingCase{"EscAtAfterEsc3", Esc('3', 16) + Esc('@') + kTwoLines, 1.0 / 6},
                                           SpacingCase{"Esc3BetweenTheLines", "A" + Esc('3', 36) + "\r\nB",
                                                       36.0 / 216}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineSpacingTest, EachLineFeedTakesTheSpacingInForceThen) {
  const PrintedCard card = InterpretLabelStream("A\r\n" + Esc('A', 12) + "B\r\n" + Esc('3', 18) + "C");
  ASSERT_EQ(card.cells.size(), 3u);
  EXPECT_DOUBLE_EQ(card.cells[1].top_in, 1.0 / 6);
  EXPECT_DOUBLE_EQ(card.cells[2].top_in, 1.0 / 6 + 12.0 / 72);
  EXPECT_DOUBLE_EQ(card.cells[2].height_in, 18.0 / 216);
}

}  // namespace
}  // namespace print
