// Comma-separated values as RFC 4180 writes them (CRLF line ends, fields
// quoted where they hold a comma, a quote or a line end), read as
// spreadsheets write them too: a UTF-8 byte-order mark, LF or CRLF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tapes {

void AppendCsvRow(std::string& out, std::span<const std::string> fields);

struct CsvRow {
  std::size_t line;                      // where the row begins, from 1
  std::vector<std::string_view> fields;  // valid until the next row
  // Per field, whether it is known to be printable ASCII (20h-7Eh), seen
  // as it was read; false says only that it was not looked at that way.
  std::vector<std::uint8_t> ascii;
};

struct CsvError {
  std::string reason;  // empty when the whole text was read
  std::size_t line = 0;
};

// Calls each(row) for every row in turn, blank lines left out; a row is
// gone when the call returns, so that a big file is never held twice.
// Fields are separated by `separator` (a comma, a semicolon or a tab, as
// spreadsheets write them in many places).
CsvError ParseCsv(std::string_view text, const std::function<void(const CsvRow&)>& each, char separator = ',');

}  // namespace tapes
