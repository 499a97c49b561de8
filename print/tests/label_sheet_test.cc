// Sheets of labels for an office printer, read back as a person checks a
// print: rendered pages measured in pixels (the margins left clear, the
// shared cut line, the 50 mm bar), the note's words, and the PNG pages'
// size and resolution.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "print/label_pdf.h"
#include "print/print.h"
#include "print/tests/pdf_inspect.h"
#include "tapedb/tape_record.h"
#include "tests/support/scratch.h"

namespace print {
namespace {

constexpr double kMm = 25.4;
constexpr double kCell = kMm * 7 / 120;
constexpr double kLine = kMm / 8;
constexpr double kCardWidth = 66 * kCell;  // the cut line, from the middle of the first cell to the last

std::vector<std::string> Streams(const std::vector<std::string>& artists, bool charset) {
  std::vector<std::string> streams;
  for (const std::string& artist : artists) {
    tapedb::TapeRecord tape;
    tapedb::MakeBlankTape(tape);
    tape.Artist.Set(artist);
    tape.SideATitle.Set("Side");
    streams.push_back(ComposeLabel(tape, charset, DecodePrinterCodes(config::NewProgramFileSettings)));
  }
  return streams;
}

struct PaperCase {
  const char* name;
  Paper paper;
};
const PaperCase kPapers[] = {{"A4", kA4Paper}, {"Letter", kLetterPaper}};

// Three labels on A4 and on Letter: two pages, turned to landscape, two
// cards on the first; nothing printed within 6.5 mm of an edge.
TEST(LabelSheetTest, NoCutLineOrMarkLiesNearAnEdgeOfThePaper) {
  for (const PaperCase& c : kPapers) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const std::vector<std::string> streams = Streams({"Alpha", "Bravo", "Charlie"}, true);
    const Sheet sheet = LaySheet(c.paper, streams[0], kCropAndFoldMarks);
    const std::optional<std::string> pdf =
        LabelPdf(SheetPages(sheet, streams, true, 0), sheet.page, "Sheet", sheet.extras);
    ASSERT_TRUE(pdf.has_value());
    const std::string path = dir.Write("sheet.pdf", *pdf);
    ASSERT_EQ(printtest::PdfPageCount(path), 2);
    const Paper page = printtest::PdfPageSize(path);
    EXPECT_NEAR(page.width_mm, c.paper.height_mm, 0.1);
    EXPECT_NEAR(page.height_mm, c.paper.width_mm, 0.1);
    for (int n : {1, 2}) {
      const printtest::PageImage image(path, n, 300);
      const printtest::PageImage::Box ink = image.InkBounds();
      EXPECT_GE(ink.left_mm, kSheetMarginMm) << "page " << n;
      EXPECT_GE(ink.top_mm, kSheetMarginMm) << "page " << n;
      EXPECT_LE(ink.right_mm, page.width_mm - kSheetMarginMm) << "page " << n;
      EXPECT_LE(ink.bottom_mm, page.height_mm - kSheetMarginMm) << "page " << n;
    }
    int cards = 0;
    for (const printtest::PdfWord& w : printtest::PdfWords(path, 1)) {
      cards += w.text == "Alpha" || w.text == "Bravo" || w.text == "Charlie";
    }
    EXPECT_EQ(cards, 2) << "two cards on the first page";
  }
}

// Without marks the ink's bounds are the outer cut lines: two cards wide,
// one cut line between them, and under the cards the note with its bar
// 50 mm long (590.55 pixels at 300 dpi).
TEST(LabelSheetTest, CardsShareTheirMiddleCutLineAndTheBarIsFiftyMillimetres) {
  testsupport::ScratchDir dir;
  const std::vector<std::string> streams = Streams({"Alpha", "Bravo"}, true);
  const Sheet sheet = LaySheet(kA4Paper, streams[0], {});
  const std::optional<std::string> pdf =
      LabelPdf(SheetPages(sheet, streams, true, 0), sheet.page, "Sheet", sheet.extras);
  ASSERT_TRUE(pdf.has_value());
  const std::string path = dir.Write("sheet.pdf", *pdf);
  const printtest::PageImage image(path, 1, 600);
  const printtest::PageImage::Box ink = image.InkBounds();
  const double left = image.VerticalLineX(ink.top_mm + 20 * kLine, ink.left_mm, ink.left_mm + 1);
  const double right = image.VerticalLineX(ink.top_mm + 20 * kLine, ink.right_mm - 1, ink.right_mm);
  EXPECT_NEAR(right - left, 2 * kCardWidth, 0.1);
  const double middle = (left + right) / 2;
  EXPECT_NEAR(image.VerticalLineX(ink.top_mm + 20 * kLine, middle - 1.2, middle + 1.2), middle, 0.1)
      << "one cut line between the cards";

  const double below_cards = ink.top_mm + 48 * kLine;
  const printtest::PageImage at_300(path, 1, 300);
  EXPECT_NEAR(at_300.LongestDarkRow(below_cards, ink.bottom_mm), 50 / kMm * 300, 2);
  std::string note;
  for (const printtest::PdfWord& w : printtest::PdfWords(path, 1)) {
    if (w.top_mm > below_cards) note += (note.empty() ? "" : " ") + w.text;
  }
  EXPECT_EQ(note, "Print at actual size (100 %). This bar is 50 mm:");
}

std::uint32_t BigEndian32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// A PNG page: A4 turned at 300 dpi, 300 dpi written in the file, and the
// same page as the PDF's (the margins and the bar).
TEST(LabelSheetTest, APngPageIsTheSheetAtThreeHundredDotsPerInch) {
  testsupport::ScratchDir dir;
  const std::vector<std::string> streams = Streams({"Alpha", "Bravo"}, false);
  const Sheet sheet = LaySheet(kA4Paper, streams[0], kCropAndFoldMarks);
  std::string png;
  ASSERT_TRUE(WriteLabelPng(
      [&](std::string_view bytes) {
        png += bytes;
        return true;
      },
      SheetPages(sheet, streams, false, 0).at(0), sheet.page, sheet.extras));
  ASSERT_GT(png.size(), 70u);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian32(png, 16), 3508u);  // 297 mm
  EXPECT_EQ(BigEndian32(png, 20), 2480u);  // 210 mm
  const std::size_t phys = png.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  EXPECT_EQ(BigEndian32(png, phys + 4), 11811u) << "pixels a metre: 300 dpi";
  EXPECT_EQ(BigEndian32(png, phys + 8), 11811u);
  EXPECT_EQ(png[phys + 12], 1) << "the unit is the metre";

  const printtest::PageImage image = printtest::PageImage::FromPng(dir.Write("page.png", png), 300);
  const printtest::PageImage::Box ink = image.InkBounds();
  EXPECT_GE(ink.left_mm, kSheetMarginMm);
  EXPECT_LE(ink.right_mm, 297 - kSheetMarginMm);
  EXPECT_GE(ink.top_mm, kSheetMarginMm);
  EXPECT_LE(ink.bottom_mm, 210 - kSheetMarginMm);
  EXPECT_NEAR(image.LongestDarkRow(ink.bottom_mm - 5, ink.bottom_mm), 50 / kMm * 300, 2);
}

// --start: the first page begins at the given slot; later pages are full.
TEST(LabelSheetTest, TheFirstPageBeginsAtTheSlotGiven) {
  const std::vector<std::string> streams = Streams({"Alpha", "Bravo", "Charlie"}, true);
  const Sheet sheet = LaySheet(kA4Paper, streams[0], kCropAndFoldMarks);
  ASSERT_EQ(sheet.slots.size(), 2u);
  const std::vector<LabelPage> pages = SheetPages(sheet, streams, true, 1);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 1u);
  EXPECT_EQ(pages[0][0].left_mm, sheet.slots[1].left_mm);
  EXPECT_EQ(pages[0][0].stream, streams[0]);
  ASSERT_EQ(pages[1].size(), 2u);
  EXPECT_EQ(pages[1][0].left_mm, sheet.slots[0].left_mm);
}

}  // namespace
}  // namespace print
