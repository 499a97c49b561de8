// Tapes as CSV rows, the way export writes them: a row a tape in the
// columns' order, code page 437 text as UTF-8, fields quoted only where
// they hold a comma or a quote, CRLF line ends.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "tapedb/tape_record.h"

namespace tapes {

// The text is written into one buffer through a pointer, each record with
// room to spare, and handed to the stream in blocks of a MiB.
class TapeCsvWriter {
 public:
  explicit TapeCsvWriter(std::ostream& out);
  // Text as it is (the header row).
  void Append(std::string_view text);
  void AppendTape(std::span<const std::byte, tapedb::TapeRecordLength> record);
  // Hands what is buffered to the stream.
  void Flush();

 private:
  void Make(std::size_t room);
  void AppendField(std::string_view cp437);
  void AppendConverted(std::string_view cp437);

  std::ostream& out_;
  std::vector<char> buffer_;
  char* end_;
};

// The header row of an export's CSV: the columns' names.
std::string TapeCsvHeader();

}  // namespace tapes
