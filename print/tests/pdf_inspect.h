// Reading a label's PDF back the way a person sees it, through poppler's
// tools: the page size, the fonts, every word with its box, and the page as
// pixels; and what the label stream says they should be.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "print/label_pdf.h"

namespace printtest {

// The command's standard output; a failure of the test when it fails.
std::string Output(const std::string& command);
std::string Quoted(const std::string& path);

struct PdfWord {
  double left_mm, top_mm, right_mm, bottom_mm;
  std::string text;  // UTF-8
};

// pdfinfo's "Page size", in millimetres, and its page count.
print::Paper PdfPageSize(const std::string& path);
int PdfPageCount(const std::string& path);
// pdffonts' table rows (after its heading).
std::vector<std::string> PdfFonts(const std::string& path);
// pdftotext -bbox: the words of one page (1-based), in the order given.
std::vector<PdfWord> PdfWords(const std::string& path, int page = 1);

// The word a person reads at each place of the label: the stream's lines
// split at blanks, the line-drawing characters left out on the IBM set
// (they are strokes, not text), placed at the given card corner.
struct ExpectedWord {
  double left_mm;
  int line;  // 0-based
  std::string text;
};
std::vector<ExpectedWord> ExpectedWords(std::string_view stream, bool charset);
// The line of a card at `top_mm` that a word sits on, by the middle of its
// box; -1 when it lies outside every line.
int LineOf(const PdfWord& word, double top_mm);

// Line by line from the top, left to right.
std::vector<PdfWord> InReadingOrder(std::vector<PdfWord> words, double top_mm);

// A page rendered by pdftoppm to PNG and loaded by cairo.
class PageImage {
 public:
  PageImage(const std::string& pdf_path, int page, int dpi);
  // A PNG file taken to be at `dpi`.
  static PageImage FromPng(const std::string& png_path, int dpi);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The smallest rectangle holding every pixel darker than `threshold`, in
  // millimetres from the top-left corner; all zero on a blank page.
  struct Box {
    double left_mm, top_mm, right_mm, bottom_mm;
  };
  Box InkBounds(double threshold = 0.05) const;
  // The longest run of dark pixels along one pixel row, over the rows from
  // `from_mm` to `to_mm`, in pixels.
  int LongestDarkRow(double from_mm, double to_mm) const;
  // 0 white to 1 black at a point of the page.
  double Darkness(double x_mm, double y_mm) const;
  // The middle of the dark line crossing a short horizontal (or vertical)
  // stretch between two places, weighted by darkness; NaN when none.
  double VerticalLineX(double y_mm, double x_from_mm, double x_to_mm) const;
  double HorizontalLineY(double x_mm, double y_from_mm, double y_to_mm) const;

 private:
  explicit PageImage(double mm_per_pixel) : mm_per_pixel_(mm_per_pixel) {}
  void Load(const std::string& png);
  double Pixel(int x, int y) const;
  double DarkMiddle(double at_mm, double from_mm, double to_mm, bool along_x) const;

  double mm_per_pixel_;
  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<std::uint8_t> grey_;
};

// Where the card's block of 67 compressed columns and 48 lines lies when it
// is centred on the paper.
struct CardPlace {
  double left_mm, top_mm;
};
CardPlace CentredCard(const print::Paper& paper);

// A page of a PDF shows the label of `stream`: every word where its
// characters are printed, in reading order (test failures otherwise).
void ExpectWordsOf(const std::string& pdf_path, int page, std::string_view stream, bool charset, CardPlace card);
// The IBM frame's lines run through the middle of their cells, so the box's
// corners lie half a cell and half a line inside the block; the right side
// is closed on the frame's own column on every line, also where a line
// runs in normal pitch. Checked on the page rendered at 400 dpi, to 0.1 mm.
void ExpectFrameOf(const std::string& pdf_path, int page, CardPlace card);

}  // namespace printtest
