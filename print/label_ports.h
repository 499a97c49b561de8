// The two ports that take the label as a PDF: "PDF" writes it as a new file
// in the current folder, "CUPS" sends it to the default CUPS destination.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cups_queue.h"
#include "tapedb/tape_record.h"

namespace print::detail {

// The PrinterFault that stands in the way of each port, kNoFault when the
// label may go; for CUPS with the scheduler's own words for it (UTF-8).
std::uint16_t PdfFolderFault();
struct CupsVerdict {
  std::uint16_t fault;
  std::string detail;
};
CupsVerdict CupsDestinationFault();
// The default destination's name, "" when there is none or no answer.
std::string CupsQueueName();

// The file's name when the label was written whole, nothing when it was not
// (and then no part of it is left behind).
std::optional<std::string> WritePdfLabel(const tapedb::TapeRecord& tape, bool charset, const std::string& label);
platform::CupsJob SendCupsLabel(const tapedb::TapeRecord& tape, bool charset, const std::string& label);

}  // namespace print::detail
