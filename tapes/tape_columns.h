// The tape as the outside world sees it: one named column per field, the
// tracks as A1 … A36 and B1 … B36, text in UTF-8. The record holds code page
// 437; a value it cannot hold is refused with its reason, never changed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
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
std::optional<std::size_t> ColumnNamed(std::string_view name);
// The column of track `track` (0 … 35) of side 0 (A) or 1 (B).
constexpr std::size_t TrackColumn(int side, std::size_t track) {
  return HeadColumnCount + static_cast<std::size_t>(side) * tapedb::TracksPerSide + track;
}

// The column's stored text (code page 437) and the same as UTF-8.
std::string_view ColumnText(const tapedb::TapeRecord& tape, std::size_t column);
std::string ColumnUtf8(const tapedb::TapeRecord& tape, std::size_t column);

// Stores code page 437 text of at most the column's capacity as it is.
void SetColumnText(tapedb::TapeRecord& tape, std::size_t column, std::string_view cp437);

// Stores a UTF-8 value in the column: an empty string when it was taken,
// else why not (not UTF-8, a character outside code page 437, too long, not
// one of the column's choices), and the tape is left as it was.
std::string SetColumn(tapedb::TapeRecord& tape, std::size_t column, std::string_view utf8);

// Code page 437 bytes of a UTF-8 text; nothing, with the reason, when it is
// not UTF-8 or holds a character the code page lacks.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, std::string& reason);

// "1 tape", "2 tapes": a count with its noun.
std::string Counted(std::size_t n, std::string_view noun);

}  // namespace tapes
