// TapeRecord: one recorded cassette, stored in the data file byte for byte
// as it lies in memory (TapeRecordLength = 2439 bytes, little-endian):
//
//   offset  bytes  field
//      0       4   DeletedLink     int32, the engine's; 0 in every live record
//      4      19   DateRecorded    counted string, at most 18
//     23       8   NoiseReduction  counted string, at most 7 (NoiseReductionChoices)
//     31       8   Bias            counted string, at most 7 (BiasChoices)
//     39      56   Artist          counted string, at most 55 (artist index, upper-cased)
//     95      56   SideATitle      counted string, at most 55 (second index)
//    151      56   SideBTitle      counted string, at most 55 (third index)
//    207    1116   SideATracks     36 counted strings of at most 30, track 1 first
//   1323    1116   SideBTracks     36 counted strings of at most 30, track 1 first
//
// An empty track title marks an unused slot; slots are independent.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "tapedb/counted_string.h"

namespace tapedb {

inline constexpr std::size_t TapeRecordLength = 2439;
inline constexpr std::size_t TracksPerSide = 36;

// A 32-bit signed integer kept as four little-endian bytes, so that the
// record has no padding and alignment 1.
struct StoredInt32 {
  std::uint8_t bytes[4];

  constexpr std::int32_t Get() const {
    return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
  }
  constexpr void Set(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
};

using DateRecordedText = CountedString<18>;
using ChoiceText = CountedString<7>;
using KeyText = CountedString<55>;
using TrackTitle = CountedString<30>;
using SideTracks = std::array<TrackTitle, TracksPerSide>;

struct TapeRecord {
  StoredInt32 DeletedLink;
  DateRecordedText DateRecorded;
  ChoiceText NoiseReduction;
  ChoiceText Bias;
  KeyText Artist;
  KeyText SideATitle;
  KeyText SideBTitle;
  SideTracks SideATracks;
  SideTracks SideBTracks;
};

static_assert(sizeof(TapeRecord) == TapeRecordLength);
static_assert(alignof(TapeRecord) == 1);
static_assert(std::is_trivially_copyable_v<TapeRecord>);
static_assert(std::is_standard_layout_v<TapeRecord>);
static_assert(offsetof(TapeRecord, DeletedLink) == 0);
static_assert(offsetof(TapeRecord, DateRecorded) == 4);
static_assert(offsetof(TapeRecord, NoiseReduction) == 23);
static_assert(offsetof(TapeRecord, Bias) == 31);
static_assert(offsetof(TapeRecord, Artist) == 39);
static_assert(offsetof(TapeRecord, SideATitle) == 95);
static_assert(offsetof(TapeRecord, SideBTitle) == 151);
static_assert(offsetof(TapeRecord, SideATracks) == 207);
static_assert(offsetof(TapeRecord, SideBTracks) == 1323);
static_assert(sizeof(SideTracks) == TracksPerSide * 31);

// The record's bytes as the data file holds them.
inline std::span<const std::byte, TapeRecordLength> RecordBytes(const TapeRecord& tape) {
  return std::span<const std::byte, TapeRecordLength>(reinterpret_cast<const std::byte*>(&tape), TapeRecordLength);
}
inline std::span<std::byte, TapeRecordLength> RecordBytes(TapeRecord& tape) {
  return std::span<std::byte, TapeRecordLength>(reinterpret_cast<std::byte*>(&tape), TapeRecordLength);
}

// The two choice fields step through these lists, in this order.
inline constexpr std::array<std::string_view, 7> NoiseReductionChoices = {"No",     "Yes", "Dolby B", "Dolby C",
                                                                          "HX Pro", "DNR", "DBX"};
inline constexpr std::array<std::string_view, 9> BiasChoices = {"Normal",  "Chrome", "Metal", "Type I", "Type II",
                                                                "Type IV", "FeO2",   "CrO2",  "FeCr"};
inline constexpr std::string_view NewTapeNoiseReduction = "Yes";
inline constexpr std::string_view NewTapeBias = "Chrome";
static_assert(std::ranges::all_of(NoiseReductionChoices, [](auto c) { return c.size() <= ChoiceText::Capacity; }));
static_assert(std::ranges::all_of(BiasChoices, [](auto c) { return c.size() <= ChoiceText::Capacity; }));

// Field numbers that the entry screen gives its two choice fields.
inline constexpr std::uint16_t NoiseReductionField = 1;
inline constexpr std::uint16_t BiasField = 2;

// Fills `tape` as a new tape recorded today: "Yes", "Chrome", every title
// empty, DeletedLink 0. Every byte after a string's length is 0.
void MakeBlankTape(TapeRecord& tape);

struct CalendarDate {
  int year;
  int month;  // 1..12
  int day;    // 1..31
};

// "March  5, 1991": month name, blank, day right-aligned in 2, comma, blank,
// year right-aligned in 4; at most 18 characters.
std::string DateText(CalendarDate date);
// DateText of today's local date (or of the date fixed by FixToday).
std::string TodayDateText();
// Makes TodayDateText report `date` instead of the clock's; nullopt returns
// to the clock. For tests.
void FixToday(std::optional<CalendarDate> date);

// Steps a choice value by +1 or -1 through the list of its field number
// (NoiseReductionField, BiasField), wrapping at both ends; a value not in the
// list becomes the new-tape value. Any other step or field number leaves the
// value alone. Returns the value's text after the step.
std::string CycleChoice(ChoiceText& value, std::uint16_t field_number, std::int16_t step);

}  // namespace tapedb
