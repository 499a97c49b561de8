// Printer code texts: groups of three characters from the first on, one
// byte per group. A group's leading "0" is dropped and the rest read as a
// decimal number (leading blanks skipped, anything not a number reads 0);
// the byte is the number modulo 256. A last group of two characters counts,
// a last single character does not: "027048" gives 1Bh 30h, "0151" 0Fh,
// "300" 2Ch.
#include <cstdint>

#include "print/print.h"

namespace print {
namespace {

constexpr std::size_t kGroupLength = 3;
constexpr std::size_t kMostBytes = 10;

// Reads a whole text as a decimal number, as the old runtime's Val did:
// blanks before it, a sign, digits, nothing after. 0 when it is not one.
long ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::string DecodePrinterCode(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < text.size() && bytes.size() < kMostBytes; at += kGroupLength) {
    std::string_view group = text.substr(at, kGroupLength);
    if (group.front() == '0') group.remove_prefix(1);
    // The low byte, also of a negative number.
    bytes += static_cast<char>(static_cast<std::uint8_t>(ReadDecimal(group) & 0xFF));
  }
  return bytes;
}

PrinterCodes DecodePrinterCodes(const config::SettingsBlock& setup) {
  return {DecodePrinterCode(setup.EightLinesPerInch.View()), DecodePrinterCode(setup.StartCompressed.View()),
          DecodePrinterCode(setup.StopCompressed.View()), DecodePrinterCode(setup.FormFeed.View()),
          DecodePrinterCode(setup.ResetPrinter.View())};
}

}  // namespace print
