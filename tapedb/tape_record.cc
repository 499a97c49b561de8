#include "tapedb/tape_record.h"

#include <cstdio>
#include <ctime>

namespace tapedb {
namespace {

constexpr std::array<std::string_view, 12> MonthNames = {"January",   "February", "March",    "April",
                                                         "May",       "June",     "July",     "August",
                                                         "September", "October",  "November", "December"};

std::optional<CalendarDate>& FixedToday() {
  static std::optional<CalendarDate> fixed;
  return fixed;
}

CalendarDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {1970, 1, 1};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The position of `value` in `choices`, compared exactly; nullopt when absent.
template <std::size_t N>
std::optional<std::size_t> ChoiceIndex(const std::array<std::string_view, N>& choices, std::string_view value) {
  for (std::size_t i = 0; i < N; ++i)
    if (choices[i] == value) return i;
  return std::nullopt;
}

template <std::size_t N>
void StepChoice(ChoiceText& value, const std::array<std::string_view, N>& choices, std::string_view new_tape_value,
                std::int16_t step) {
  const auto index = ChoiceIndex(choices, value.View());
  if (!index) {
    value.Set(new_tape_value);
    return;
  }
  const std::size_t next = step > 0 ? (*index + 1) % N : (*index + N - 1) % N;
  value.Set(choices[next]);
}

}  // namespace

void MakeBlankTape(TapeRecord& tape) {
  tape = TapeRecord{};
  tape.DeletedLink.Set(0);
  tape.DateRecorded.Set(TodayDateText());
  tape.NoiseReduction.Set(NewTapeNoiseReduction);
  tape.Bias.Set(NewTapeBias);
}

std::string DateText(CalendarDate date) {
  const bool known_month = date.month >= 1 && date.month <= 12;
  const std::string_view month = known_month ? MonthNames[date.month - 1] : "";
  char text[64];
  std::snprintf(text, sizeof text, "%.*s %2d, %4d", static_cast<int>(month.size()), month.data(), date.day, date.year);
  return std::string(text).substr(0, DateRecordedText::Capacity);
}

std::string TodayDateText() { return DateText(FixedToday().value_or(LocalDate())); }

void FixToday(std::optional<CalendarDate> date) { FixedToday() = date; }

std::string CycleChoice(ChoiceText& value, std::uint16_t field_number, std::int16_t step) {
  if (step == 1 || step == -1) {
    if (field_number == NoiseReductionField)
      StepChoice(value, NoiseReductionChoices, NewTapeNoiseReduction, step);
    else if (field_number == BiasField)
      StepChoice(value, BiasChoices, NewTapeBias, step);
  }
  return std::string(value.View());
}

}  // namespace tapedb
