// The two ports that take the label as a PDF: "PDF" writes it as a new file
// in the current folder, "CUPS" sends it to the default CUPS destination.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tapedb/tape_record.h"

namespace print::detail {

// The PrinterFault that stands in the way of each port, kNoFault when the
// label may go.
std::uint16_t PdfFolderFault();
std::uint16_t CupsDestinationFault();

// The file's name when the label was written whole, nothing when it was not
// (and then no part of it is left behind).
std::optional<std::string> WritePdfLabel(const tapedb::TapeRecord& tape, bool charset, const std::string& label);
bool SendCupsLabel(const tapedb::TapeRecord& tape, bool charset, const std::string& label);

}  // namespace print::detail
