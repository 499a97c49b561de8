#include "tapedb/tape_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace tapedb {
namespace {

class FixedTodayTest : public ::testing::Test {
 protected:
  void TearDown() override { FixToday(std::nullopt); }
};

TEST(DateTextTest, FormatsMonthDayAndYear) {
  struct Case {
    CalendarDate date;
    std::string text;
  };
  // clang-format off
  const Case cases[] = {
      {{1991, 3, 5}, "March  5, 1991"},
      {{1990, 12, 25}, "December 25, 1990"},
      {{2024, 9, 30}, "September 30, 2024"},
      {{2001, 1, 1}, "January  1, 2001"},
      {{987, 5, 31}, "May 31,  987"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(DateText(c.date), c.text);
}

TEST(DateTextTest, NeverExceedsTheField) { EXPECT_EQ(DateText({12345, 9, 30}).size(), DateRecordedText::Capacity); }

TEST_F(FixedTodayTest, BlankTapeIsDatedTodayWithDefaultsAndNothingElse) {
  FixToday(CalendarDate{1991, 3, 5});
  TapeRecord tape;
  std::memset(&tape, 0xA5, sizeof tape);
  MakeBlankTape(tape);

  std::array<unsigned char, TapeRecordLength> expected{};
  const auto put = [&](std::size_t offset, std::string_view text) {
    expected[offset] = static_cast<unsigned char>(text.size());
    std::memcpy(&expected[offset + 1], text.data(), text.size());
  };
  put(4, "March  5, 1991");
  put(23, "Yes");
  put(31, "Chrome");
  EXPECT_EQ(std::memcmp(RecordBytes(tape).data(), expected.data(), TapeRecordLength), 0);
}

TEST_F(FixedTodayTest, LongestDateFillsTheField) {
  FixToday(CalendarDate{1999, 9, 30});
  TapeRecord tape;
  MakeBlankTape(tape);
  EXPECT_EQ(tape.DateRecorded.View(), "September 30, 1999");
  EXPECT_EQ(tape.DateRecorded.length, 18);
}

TEST(TapeRecordTest, DeletedLinkIsLittleEndianSigned) {
  TapeRecord tape{};
  tape.DeletedLink.Set(-2);
  EXPECT_EQ(std::memcmp(RecordBytes(tape).data(), "\xFE\xFF\xFF\xFF", 4), 0);
  EXPECT_EQ(tape.DeletedLink.Get(), -2);
  tape.DeletedLink.Set(0x01020304);
  EXPECT_EQ(std::memcmp(RecordBytes(tape).data(), "\x04\x03\x02\x01", 4), 0);
}

// Steps `start` once and returns the value after the step.
std::string Stepped(std::string_view start, std::uint16_t field, std::int16_t step) {
  ChoiceText value = MakeCountedString<7>(start);
  const std::string shown = CycleChoice(value, field, step);
  EXPECT_EQ(shown, value.View());
  return shown;
}

template <std::size_t N>
void ExpectFullCycles(const std::array<std::string_view, N>& choices, std::uint16_t field) {
  for (std::size_t i = 0; i < N; ++i) {
    EXPECT_EQ(Stepped(choices[i], field, +1), choices[(i + 1) % N]);
    EXPECT_EQ(Stepped(choices[i], field, -1), choices[(i + N - 1) % N]);
  }
}

TEST(CycleChoiceTest, StepsThroughBothListsAndWraps) {
  ExpectFullCycles(NoiseReductionChoices, NoiseReductionField);
  ExpectFullCycles(BiasChoices, BiasField);
  EXPECT_EQ(Stepped("DBX", 1, +1), "No");
  EXPECT_EQ(Stepped("No", 1, -1), "DBX");
  EXPECT_EQ(Stepped("FeCr", 2, +1), "Normal");
  EXPECT_EQ(Stepped("Normal", 2, -1), "FeCr");
}

TEST(CycleChoiceTest, UnknownValueBecomesTheNewTapeValue) {
  struct Case {
    std::string_view start;
    std::uint16_t field;
    std::int16_t step;
    std::string_view result;
  };
  // clang-format off
  const Case cases[] = {
      {"dolby b", 1, +1, "Yes"}, {"dolby b", 1, -1, "Yes"}, {"", 1, +1, "Yes"},
      {"", 1, -1, "Yes"},        {"chrome", 2, +1, "Chrome"}, {"", 2, -1, "Chrome"},
      {"Dolby B", 2, +1, "Chrome"},  // a value of the other list
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Stepped(c.start, c.field, c.step), c.result) << c.start << " " << c.step;
}

TEST(CycleChoiceTest, OtherStepsAndFieldsChangeNothing) {
  struct Case {
    std::string_view start;
    std::uint16_t field;
    std::int16_t step;
  };
  const Case cases[] = {{"xyz", 1, 0}, {"DBX", 1, 0}, {"FeCr", 2, 0}, {"No", 1, 2},
                        {"No", 1, -2}, {"No", 0, 1},  {"No", 3, -1},  {"", 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(Stepped(c.start, c.field, c.step), c.start) << c.field << " " << c.step;
}

}  // namespace
}  // namespace tapedb
