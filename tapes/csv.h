// Comma-separated values as RFC 4180 writes them (CRLF line ends, fields
// quoted where they hold a comma, a quote or a line end), read as
// spreadsheets write them too: a UTF-8 byte-order mark, LF or CRLF.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tapes {

void AppendCsvRow(std::string& out, std::span<const std::string> fields);

struct CsvRow {
  std::size_t line;  // where the row begins, from 1
  std::vector<std::string> fields;
};

struct CsvText {
  std::vector<CsvRow> rows;  // blank lines left out
  std::string error;         // empty when the whole text was read
  std::size_t error_line = 0;
};

CsvText ParseCsv(std::string_view text);

}  // namespace tapes
