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

#include <functional>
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
inline constexpr Paper kLetterPaper = {215.9, 279.4};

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
  // The printed block: as wide as its first line, as tall as the lines fed.
  double width_in = 0, height_in = 0;
};

PrintedCard InterpretLabelStream(std::string_view stream);

// The card as it is cut: the rectangle through the middle of the frame's
// lines, from the top-left corner of the printed block, in millimetres. Its
// right side is the top rule's last character: lines 6 to 8, which the
// printer runs past it in normal pitch, have their closing frame character
// drawn there, so that the cut line is one closed rectangle.
struct CardFrame {
  double left_mm, top_mm, width_mm, height_mm;
};
CardFrame FrameOf(const PrintedCard& card);

// A label on a page: `left_mm` and `top_mm` place the printed block's
// top-left corner from the page's top-left corner.
struct PlacedLabel {
  std::string_view stream;
  bool charset;  // the IBM set: line-drawing characters as strokes
  double left_mm, top_mm;
};
using LabelPage = std::vector<PlacedLabel>;

// Short thin grey lines outside the card to cut and fold it by: crop marks
// prolong the cut line beyond each corner, fold marks the three folds of a
// J-card (the rules under lines 5 and 9 and the column divider under line
// 28) beyond the left and right sides. A mark that would fall on another
// card of the page is left out.
struct LabelMarks {
  bool crop = false, fold = false;
};
inline constexpr LabelMarks kCropAndFoldMarks = {true, true};
inline constexpr double kMarkGapMm = 1.5, kMarkLengthMm = 3;  // from the cut line
inline constexpr double kMarkReachMm = kMarkGapMm + kMarkLengthMm;

// Besides the labels on every page: the marks, and the line
// "Print at actual size (100 %). This bar is 50 mm:" followed by a 50 mm
// bar, its top-left corner at `note_left_mm`, `note_top_mm`.
struct PageExtras {
  LabelMarks marks;
  bool size_note = false;
  double note_left_mm = 0, note_top_mm = 0;
};
inline constexpr double kSizeBarMm = 50;
// The note's line in millimetres: the text from its left end, the bar
// ending at its right end.
inline constexpr double kSizeNoteWidthMm = 150, kSizeNoteHeightMm = 4;

// The card's cut size in millimetres, and the place that centres it on `paper`.
Paper CardSize(std::string_view stream);
PlacedLabel CentredLabel(std::string_view stream, bool charset, const Paper& paper);

// The pages as a PDF document titled `title` (UTF-8): its bytes, or nothing
// when cairo or the font failed.
std::optional<std::string> LabelPdf(std::span<const LabelPage> pages, const Paper& paper, std::string_view title,
                                    const PageExtras& extras = {});
// Takes the next bytes of a document; false when they could not be kept.
using ByteSink = std::function<bool(std::string_view)>;
// The same, handed to `sink` as it is made; false when drawing or the sink
// failed.
bool WriteLabelPdf(const ByteSink& sink, std::span<const LabelPage> pages, const Paper& paper, std::string_view title,
                   const PageExtras& extras = {});
// One page as a PNG image at `dpi`, its resolution recorded in the file;
// false when drawing or the sink failed.
inline constexpr int kPngDpi = 300;
bool WriteLabelPng(const ByteSink& sink, const LabelPage& page, const Paper& paper, const PageExtras& extras,
                   int dpi = kPngDpi);

// A sheet for an office printer: the cards side by side and one under the
// other, sharing their cut lines, no cut line or mark nearer than
// kSheetMarginMm to an edge of the paper (which many printers cannot reach),
// the paper turned a quarter (landscape) when that holds more cards, and
// the size note under the cards. A paper too small for one card whole still
// gets one, centred.
inline constexpr double kSheetMarginMm = 6.5;
struct Sheet {
  Paper page;  // the paper as the sheet lies on it
  struct Slot {
    double left_mm, top_mm;  // the printed block's corner, as PlacedLabel
  };
  std::vector<Slot> slots;  // a page's, left to right, then top to bottom
  PageExtras extras;
};
// The sheet for labels like `stream` (all of a run have one size).
Sheet LaySheet(const Paper& paper, std::string_view stream, LabelMarks marks);
// The labels in the sheet's slots, the first page from slot `first_slot`
// (0-based, less than the slots of a page).
std::vector<LabelPage> SheetPages(const Sheet& sheet, std::span<const std::string> streams, bool charset,
                                  std::size_t first_slot);

// One label centred on one page of `paper`, with its crop and fold marks.
std::optional<std::string> CentredLabelPdf(std::string_view stream, bool charset, const Paper& paper,
                                           std::string_view title);

}  // namespace print
