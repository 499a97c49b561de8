// The tape as the outside world sees it: one named column per field, the
// tracks as A1 … A36 and B1 … B36, text in UTF-8. The record holds code page
// 437; a value it cannot hold is refused with its reason, never changed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tapedb/tape_record.h"

namespace tapes {

enum class ColumnKind { Text, NoiseReduction, Bias };

struct Column {
  std::string name;
  std::size_t capacity;  // characters
  ColumnKind kind;
};

inline constexpr std::size_t HeadColumnCount = 6;  // date … side B title
inline constexpr std::size_t ColumnCount = HeadColumnCount + 2 * tapedb::TracksPerSide;

// In export order: DateRecorded, NoiseReduction, Bias, Artist, SideATitle,
// SideBTitle, A1 … A36, B1 … B36.
const std::array<Column, ColumnCount>& Columns();
// The column of that name, in any case ("artist", "a1").
std::optional<std::size_t> ColumnNamed(std::string_view name);
// Whether two texts are equal but for the case of the letters A-Z.
bool SameLetters(std::string_view a, std::string_view b);
// The column of track `track` (0 … 35) of side 0 (A) or 1 (B).
constexpr std::size_t TrackColumn(int side, std::size_t track) {
  return HeadColumnCount + static_cast<std::size_t>(side) * tapedb::TracksPerSide + track;
}

// Where each column's counted string lies in the record, and how many
// characters it holds at most.
struct ColumnPlace {
  std::size_t offset;
  std::size_t capacity;
};
constexpr std::array<ColumnPlace, ColumnCount> MakeColumnPlaces() {
  using tapedb::TapeRecord;
  std::array<ColumnPlace, ColumnCount> places = {{
      {offsetof(TapeRecord, DateRecorded), tapedb::DateRecordedText::Capacity},
      {offsetof(TapeRecord, NoiseReduction), tapedb::ChoiceText::Capacity},
      {offsetof(TapeRecord, Bias), tapedb::ChoiceText::Capacity},
      {offsetof(TapeRecord, Artist), tapedb::KeyText::Capacity},
      {offsetof(TapeRecord, SideATitle), tapedb::KeyText::Capacity},
      {offsetof(TapeRecord, SideBTitle), tapedb::KeyText::Capacity},
  }};
  for (std::size_t t = 0; t < tapedb::TracksPerSide; ++t) {
    places[TrackColumn(0, t)] = {offsetof(TapeRecord, SideATracks) + t * sizeof(tapedb::TrackTitle),
                                 tapedb::TrackTitle::Capacity};
    places[TrackColumn(1, t)] = {offsetof(TapeRecord, SideBTracks) + t * sizeof(tapedb::TrackTitle),
                                 tapedb::TrackTitle::Capacity};
  }
  return places;
}
inline constexpr std::array<ColumnPlace, ColumnCount> ColumnPlaces = MakeColumnPlaces();

// The column's stored text (code page 437), read in place from the record's
// bytes as the data file holds them; a length byte beyond the capacity (a
// damaged record) reads as the capacity.
inline std::string_view ColumnText(std::span<const std::byte, tapedb::TapeRecordLength> record, std::size_t column) {
  const ColumnPlace& place = ColumnPlaces[column];
  const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(record[place.offset]), place.capacity);
  return {reinterpret_cast<const char*>(record.data() + place.offset + 1), length};
}
inline std::string_view ColumnText(const tapedb::TapeRecord& tape, std::size_t column) {
  return ColumnText(tapedb::RecordBytes(tape), column);
}
// The same as UTF-8.
std::string ColumnUtf8(const tapedb::TapeRecord& tape, std::size_t column);
// Appends code page 437 text as UTF-8.
void AppendAsUtf8(std::string& out, std::string_view cp437);

// The UTF-8 of one code page 437 byte: at most 3 bytes, the glyphs all lying
// in the Basic Multilingual Plane. A table, so that an export does no
// search per character.
struct Utf8Glyph {
  char bytes[3];
  std::uint8_t length;
};
const std::array<Utf8Glyph, 256>& Utf8Glyphs();

// Stores code page 437 text of at most the column's capacity as it is.
void SetColumnText(tapedb::TapeRecord& tape, std::size_t column, std::string_view cp437);

// What becomes of a character that code page 437 lacks (or holds only as
// a glyph at 01h-1Fh or 7Fh, a printer's control code): it is folded into
// the nearest form the code page has (ń → n, — → -, • → ∙), or refused.
enum class Lacking { Fold, Refuse };

// The code page 437 bytes of a UTF-8 value for the column in `cp437`, and
// an empty string; else why it cannot be the column's value (as below). A
// choice is taken in any case and stored in the list's own spelling.
// `folded`, when given, says whether a character was stored in another form.
std::string ColumnValue(std::size_t column, std::string_view utf8, std::string& cp437,
                        Lacking lacking = Lacking::Refuse, bool* folded = nullptr);

// Stores a UTF-8 value in the column: an empty string when it was taken,
// else why not (not UTF-8, a character outside code page 437, too long, not
// one of the column's choices), and the tape is left as it was.
std::string SetColumn(tapedb::TapeRecord& tape, std::size_t column, std::string_view utf8);

// Code page 437 bytes of a UTF-8 text; nothing, with the reason, when it is
// not UTF-8 or holds a character the code page lacks.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, std::string& reason);

// A text to search for, in code page 437 as the form and import store it:
// folded where the code page lacks a character. Nothing, with the reason,
// when it is not UTF-8 or a character has no form there (no tape holds it).
std::optional<std::string> SearchedText(std::string_view utf8, std::string& reason);

// "1 tape", "2 tapes": a count with its noun.
std::string Counted(std::size_t n, std::string_view noun);

}  // namespace tapes
