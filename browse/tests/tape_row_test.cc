// A tape as a row of the browse list, and the two lines above the rows.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "browse/browse.h"

namespace browse {
namespace {

// Columns (1-based) of the bars between the texts.
const std::vector<std::size_t> BarColumns = {19, 27, 35, 91, 147};

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Positions are counted from 1 to match BarColumns, so a bar at index 18 is reported as 19.
std::vector<std::size_t> ColumnsOf(const std::string& line, char c) {
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == c) columns.push_back(i + 1);
  }
  return columns;
}

TEST(TapeRowTest, EachTextStandsInItsColumnBetweenBars) {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  tape.DateRecorded.Set("September 30, 1991");
  tape.NoiseReduction.Set("Dolby B");
  tape.Bias.Set("FeCr");
  tape.Artist.Set(std::string(55, 'a'));
  tape.SideATitle.Set("Side A");
  tape.SideBTitle.Set("");
  BrowseRow row;
  BuildTapeRow(row, 1, &tape, tapedb::TapeRecordLength);
  const std::string expected = "September 30, 1991\xB3"
                               "Dolby B\xB3" +
                               Padded("FeCr", 7) + "\xB3" + std::string(55, 'a') + "\xB3" + Padded("Side A", 55) +
                               "\xB3" + std::string(55, ' ');
  EXPECT_EQ(row.Text, expected);
  EXPECT_EQ(row.Text.size(), 202u);
}

TEST(TapeRowTest, BlankTapeGivesBlanksAndBarsOnly) {
  tapedb::TapeRecord tape{};
  BrowseRow row;
  BuildTapeRow(row, 1, &tape, tapedb::TapeRecordLength);
  EXPECT_EQ(ColumnsOf(row.Text, '\xB3'), BarColumns);
  EXPECT_EQ(row.Text.size() - BarColumns.size(),
            static_cast<std::size_t>(std::count(row.Text.begin(), row.Text.end(), ' ')));
}

TEST(TapeRowTest, HeaderAndSeparatorLinesHaveTheirBarsWhereTheRowsHave) {
  const std::string& header = TapeHeaderLine();
  EXPECT_EQ(header.size(), 202u);
  EXPECT_EQ(ColumnsOf(header, '\xB3'), BarColumns);
  EXPECT_EQ(header.substr(0, 4), "Date");
  // substr counts from 0, so index 19 is column 20, the first place after the bar in column 19.
  EXPECT_EQ(header.substr(19, 7), " Noise ");
  EXPECT_EQ(header.substr(27, 7), " Bias  ");
  EXPECT_EQ(header.substr(35, 7), " Artist");
  EXPECT_EQ(header.substr(91, 13), " Side A Title");
  EXPECT_EQ(header.substr(147, 13), " Side B Title");
  const std::string& separator = TapeSeparatorLine();
  EXPECT_EQ(separator.size(), 202u);
  EXPECT_EQ(ColumnsOf(separator, '\xC5'), BarColumns);
  // With 5 crossings, the other 197 places must all be line characters, which rules out gaps.
  EXPECT_EQ(ColumnsOf(separator, '\xC4').size(), 202u - BarColumns.size());
}

}  // namespace
}  // namespace browse
