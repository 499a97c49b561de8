// The rows of a file to import, as text by column, before any is checked
// against what a tape can hold: CSV with a header row (its columns in any
// order), a JSON array of tape objects, or one JSON object a line.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tapes/tape_columns.h"

namespace tapes {

struct ImportRow {
  std::size_t line;  // where the row begins in the file, from 1
  // UTF-8, valid while the row is handed on; none when the file has no such column.
  std::array<std::optional<std::string_view>, ColumnCount> values;
  // Whether a value is known to be printable ASCII already, as the reading
  // saw it; false when it was not looked at.
  std::array<bool, ColumnCount> ascii{};
};

struct RowProblem {
  std::size_t line;
  std::string field;  // the column, or empty for the row as a whole
  std::string reason;
};

// Calls each(row) for the file's rows in turn (a row is gone when the call
// returns) and adds to `problems` what keeps a row from being read; a text
// whose first character is [ or { is read as JSON.
void ReadImportRows(std::string_view text, const std::function<void(const ImportRow&)>& each,
                    std::vector<RowProblem>& problems);

}  // namespace tapes
