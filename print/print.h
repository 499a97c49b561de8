// Label printing: the byte stream of one cassette label, the printer codes
// it carries, the printer check and the "Print label" command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "tapedb/tape_record.h"

namespace print {

// The five printer codes as the bytes to send, each 0 to 10 of them.
struct PrinterCodes {
  std::string EightLinesPerInch;
  std::string StartCompressed;
  std::string StopCompressed;
  std::string FormFeed;
  std::string ResetPrinter;
};

// `text` followed by blanks up to `width`; a longer text is left whole.
std::string FitText(std::string_view text, std::size_t width);

// The whole label: the codes that set up the printer, 48 lines of 67
// printed characters each ending in CR LF, and the codes that eject the
// card and reset the printer. `charset` chooses the IBM line-drawing frame
// over the plain one. The tape is only read.
std::string ComposeLabel(const tapedb::TapeRecord& tape, bool charset, const PrinterCodes& codes);

// A code text of groups of three decimal digits, one group per byte:
// "027048" gives 1Bh 30h. At most 10 bytes.
std::string DecodePrinterCode(std::string_view text);
PrinterCodes DecodePrinterCodes(const config::SettingsBlock& setup);

// Why the last check or send failed; kept between calls, only the error
// dialog reads it. 0: no reason known.
enum PrinterFaultReason : std::uint16_t {
  kNoFault = 0,
  kIoError = 1,
  kNotReady = 2,
  kOutOfPaper = 3,
  kBusy = 4,
  kNoSuchPort = 5,
  kNoPermission = 6,
};
extern std::uint16_t PrinterFault;
// The CUPS scheduler's own words for the last failure (UTF-8), shown under
// the reason; empty for every other port.
extern std::string PrinterFaultDetail;

// Asks the port that `setup` names whether printing may start, setting
// PrinterFault when it may not. A parallel port with no printer moves the
// question on to the next port number (the label still goes to the named
// port); "PDF" passes when the current folder is writable, "CUPS" asks the
// default CUPS destination; a file port always passes.
bool CheckPrinter(const config::SettingsBlock& setup);

// The "Print label" command: asks the user to make the printer ready, checks
// it, explains what stands in the way, and sends the label to the port with
// the codes `setup` names; returns after the label went or the user gave
// up. Ends the program (exit code 1) when one of its dialogs cannot be made.
void PrintLabel(const tapedb::TapeRecord& tape, bool charset, const config::SettingsBlock& setup);

// The tape as the label's PDF names it: the file's name without ".pdf"
// (letters, digits, "_" and "-" only; "label" when nothing of the tape is
// left), and the document's and the CUPS job's title (UTF-8).
std::string LabelFileStem(const tapedb::TapeRecord& tape);
std::string LabelTitle(const tapedb::TapeRecord& tape);

}  // namespace print
