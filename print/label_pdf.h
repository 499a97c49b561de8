// The label as a PDF at its printed size: the byte stream of ComposeLabel
// read the way an Epson-compatible printer prints it, drawn by cairo with an
// embedded monospace font, one or several labels to a page.
//
//   byte            what the printer does
//   20h-7Eh, 80h-FFh  prints a code page 437 character at the head, moves on one pitch
//   0Fh SI          compressed print: 120/7 (about 17.14) characters per inch
//   12h DC2         normal print: 10 characters per inch
//   1Bh 30h ESC 0   8 lines per inch      ESC 2  6 lines per inch
//   1Bh 33h n       n/216 inch a line     ESC A n  n/72 inch a line
//   1Bh 40h ESC @   reset: normal print, 6 lines per inch
//   0Dh CR          head back to the left margin
//   0Ah LF          down one line
//   0Ch FF          ejects the card: nothing after it is on it
//
// Other control bytes and 7Fh print nothing; another ESC sequence is taken as ESC
// and one byte. A label on the IBM set has its line-drawing characters
// (B3h-DAh) drawn as strokes through the middle of their cells, joining from
// cell to cell, so that the frame is one clean cut line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace print {

struct Paper {
  double width_mm, height_mm;
};
inline constexpr Paper kA4Paper = {210.0, 297.0};

// The system's default paper (libpaper: /etc/papersize on Debian), A4 when
// none is set or the name is unknown.
Paper SystemPaper();

// One printed character of a stream: where its cell lies, in inches from the
// top of form and the left margin, and what it holds.
struct PrintedCell {
  double left_in, top_in;      // the cell's top-left corner
  double width_in, height_in;  // the pitch and the line spacing in force
  unsigned char byte;
};

struct PrintedCard {
  std::vector<PrintedCell> cells;  // in the order printed
  // The card: as wide as its first line, as tall as the lines fed.
  double width_in = 0, height_in = 0;
};

PrintedCard InterpretLabelStream(std::string_view stream);

// A label on a page: `left_mm` and `top_mm` place the card's top-left corner
// from the page's top-left corner.
struct PlacedLabel {
  std::string_view stream;
  bool charset;  // the IBM set: line-drawing characters as strokes
  double left_mm, top_mm;
};
using LabelPage = std::vector<PlacedLabel>;

// The card's size in millimetres, and the place that centres it on `paper`.
Paper CardSize(std::string_view stream);
PlacedLabel CentredLabel(std::string_view stream, bool charset, const Paper& paper);

// The pages as a PDF document titled `title` (UTF-8): its bytes, or nothing
// when cairo or the font failed.
std::optional<std::string> LabelPdf(std::span<const LabelPage> pages, const Paper& paper, std::string_view title);
// The same, written to the open descriptor `fd` (not closed); false when
// drawing or a write failed.
bool WriteLabelPdf(int fd, std::span<const LabelPage> pages, const Paper& paper, std::string_view title);

// One label centred on one page of `paper`.
std::optional<std::string> CentredLabelPdf(std::string_view stream, bool charset, const Paper& paper,
                                           std::string_view title);

}  // namespace print
