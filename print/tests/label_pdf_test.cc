// The label's PDF against what the stream says an Epson printer prints: the
// page, the box's corners and the normal-pitch lines' border in
// millimetres, every word where its characters fall, and the embedded font.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "print/label_pdf.h"
#include "print/print.h"
#include "print/tests/pdf_inspect.h"
#include "tapedb/tape_record.h"
#include "tests/support/scratch.h"

namespace print {
namespace {

using printtest::PdfWords;

constexpr double kMm = 25.4;
constexpr double kCell = kMm * 7 / 120;  // compressed pitch
constexpr double kLine = kMm / 8;
constexpr double kTolerance = 0.1;

std::string Letters(std::size_t n, char first) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i == 0 ? first : 'a' + i % 26);
  return s;
}

struct TapeCase {
  const char* name;
  std::size_t artist, side_a, side_b;
  bool tracks;  // 36 tracks a side
  bool charset;
};

void PrintTo(const TapeCase& c, std::ostream* os) { *os << c.name; }

tapedb::TapeRecord TapeOf(const TapeCase& c) {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  if (c.artist + c.side_a + c.side_b == 0 && !c.tracks) {
    tape.DateRecorded.Set("");
    return tape;
  }
  tape.Artist.Set(c.artist == 9 ? std::string("Mot\x94rhead") : Letters(c.artist, 'A'));
  tape.SideATitle.Set(Letters(c.side_a, 'K'));
  tape.SideBTitle.Set(Letters(c.side_b, 'S'));
  for (std::size_t n = 0; c.tracks && n < tapedb::TracksPerSide; ++n) {
    tape.SideATracks[n].Set(Letters(30, 'a' + static_cast<char>(n % 26)));
    tape.SideBTracks[n].Set("Track " + std::to_string(n + 1));
  }
  return tape;
}

// clang-format off
const TapeCase kCases[] = {
    {"AllEmpty", 0, 0, 0, false, true},
    {"AllEmptyPlain", 0, 0, 0, false, false},
    {"Artist36", 36, 10, 10, false, true},
    {"Artist37", 37, 10, 10, false, true},
    {"Artist37Plain", 37, 10, 10, false, false},
    {"Titles35", 9, 20, 15, false, true},
    {"Titles36", 9, 20, 16, false, true},
    {"Titles36Plain", 9, 20, 16, false, false},
    {"FullTracks", 12, 5, 5, true, true},
    {"FullTracksPlain", 12, 5, 5, true, false},
};
// clang-format on

class LabelPdfTest : public ::testing::TestWithParam<TapeCase> {
 protected:
  void SetUp() override {
    stream_ = ComposeLabel(TapeOf(GetParam()), GetParam().charset, DecodePrinterCodes(config::NewProgramFileSettings));
    const std::optional<std::string> pdf = CentredLabelPdf(stream_, GetParam().charset, kA4Paper, "Label");
    ASSERT_TRUE(pdf.has_value());
    path_ = dir_.Write("label.pdf", *pdf);
  }
  testsupport::ScratchDir dir_;
  std::string stream_, path_;
};

TEST_P(LabelPdfTest, IsOneA4PageWithTheFontEmbedded) {
  EXPECT_EQ(printtest::PdfPageCount(path_), 1);
  const Paper page = printtest::PdfPageSize(path_);
  EXPECT_NEAR(page.width_mm, 210, kTolerance);
  EXPECT_NEAR(page.height_mm, 297, kTolerance);
  const std::vector<std::string> fonts = printtest::PdfFonts(path_);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_NE(fonts[0].find("+DejaVuSansMono "), std::string::npos) << fonts[0];
  EXPECT_NE(fonts[0].find(" yes yes "), std::string::npos) << "not embedded as a subset: " << fonts[0];
}

TEST_P(LabelPdfTest, EveryWordIsWhereItsCharactersArePrinted) {
  printtest::ExpectWordsOf(path_, 1, stream_, GetParam().charset, printtest::CentredCard(kA4Paper));
}

// On the IBM set the frame is drawn, not text. (The plain frame is placed
// as words.)
using LabelPdfFrameTest = LabelPdfTest;

TEST_P(LabelPdfFrameTest, HasItsCornersAndBordersInPlace) {
  printtest::ExpectFrameOf(path_, 1, printtest::CentredCard(kA4Paper));
}

// Double lines have two rails that meet at corners: ╔═╗ over ║ ║ over ╚═╝,
// at 10 characters and 8 lines per inch, with nothing between the rails.
TEST(LabelPdfStrokesTest, DoubleLinesHaveTwoRailsThatCloseAtTheCorners) {
  testsupport::ScratchDir dir;
  const std::string box = "\x1b"
                          "0\xC9\xCD\xBB\r\n\xBA \xBA\r\n\xC8\xCD\xBC\r\n";
  const Paper paper = {20, 20};
  const PlacedLabel placed = CentredLabel(box, true, paper);
  const std::optional<std::string> pdf = LabelPdf(std::vector<LabelPage>{{placed}}, paper, "Box");
  ASSERT_TRUE(pdf.has_value());
  const printtest::PageImage page(dir.Write("box.pdf", *pdf), 1, 1200);
  const double cell = kMm / 10, line = kMm / 8, rail = 0.35;
  const double middle_x = placed.left_mm + 1.5 * cell, middle_y = placed.top_mm + 1.5 * line;
  const double left = placed.left_mm + cell / 2, top = placed.top_mm + line / 2;
  const double right = left + 2 * cell, bottom = top + 2 * line;
  for (double y : {top - rail, top + rail, bottom - rail, bottom + rail}) {
    EXPECT_GT(page.Darkness(middle_x, y), 0.5) << "a rail of a rule at " << y;
  }
  for (double x : {left - rail, left + rail, right - rail, right + rail}) {
    EXPECT_GT(page.Darkness(x, middle_y), 0.5) << "a rail of a side at " << x;
  }
  EXPECT_LT(page.Darkness(middle_x, top), 0.1) << "between the rails";
  EXPECT_LT(page.Darkness(left, middle_y), 0.1) << "between the rails";
  // Outer rails meet at the outer corner, inner ones at the inner corner.
  EXPECT_GT(page.Darkness(left - rail, top - rail), 0.5);
  EXPECT_GT(page.Darkness(left + rail, top + rail), 0.5);
  EXPECT_GT(page.Darkness(right + rail, bottom + rail), 0.5);
  EXPECT_LT(page.Darkness(left - rail - 0.2, top - rail - 0.2), 0.1) << "nothing beyond the corner";
  EXPECT_LT(page.Darkness(left, top), 0.1) << "the corner's middle lies between the rails";
}

// The plain frame is characters: its "|" sides stand on the frame's two
// columns on every line, lines 6 to 8 in normal pitch included.
using LabelPdfPlainFrameTest = LabelPdfTest;

TEST_P(LabelPdfPlainFrameTest, HasItsSidesOnTheFramesColumns) {
  const printtest::PageImage page(path_, 1, 400);
  const printtest::CardPlace card = printtest::CentredCard(kA4Paper);
  const double left = card.left_mm + kCell / 2, right = card.left_mm + 66.5 * kCell;
  const double wide_right = card.left_mm + 6.5 * kCell + 36 * kMm / 10;
  for (int line = 1; line < 47; ++line) {
    const double y = card.top_mm + (line + 0.5) * kLine;
    EXPECT_NEAR(page.VerticalLineX(y, left - 0.6, left + 0.6), left, 0.15) << "left side, line " << line + 1;
    EXPECT_NEAR(page.VerticalLineX(y, right - 0.6, right + 0.6), right, 0.15) << "right side, line " << line + 1;
    const bool fold = line == 4 || line == 8 || line == 28;  // a fold mark stands there
    if (!fold) {
      EXPECT_LT(page.Darkness(wide_right, y), 0.1) << "outside the card, line " << line + 1;
    }
  }
}

void ExpectMarksOutsideTheCard(const std::string& path);

// Crop marks prolong the cut line beyond each corner and fold marks the
// three folds beyond both sides: grey, thin, and never on the card itself.
TEST(LabelPdfMarksTest, CropAndFoldMarksLieOutsideTheCard) {
  for (const TapeCase& c : {kCases[2], kCases[1]}) {  // normal pitch on the IBM set, and the plain frame
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const std::string stream = ComposeLabel(TapeOf(c), c.charset, DecodePrinterCodes(config::NewProgramFileSettings));
    const std::optional<std::string> pdf = CentredLabelPdf(stream, c.charset, kA4Paper, "Label");
    ASSERT_TRUE(pdf.has_value());
    ExpectMarksOutsideTheCard(dir.Write("label.pdf", *pdf));
  }
}

void ExpectMarksOutsideTheCard(const std::string& path) {
  const printtest::PageImage page(path, 1, 600);
  const printtest::CardPlace card = printtest::CentredCard(kA4Paper);
  const double left = card.left_mm + kCell / 2, right = card.left_mm + 66.5 * kCell;
  const double top = card.top_mm + kLine / 2, bottom = card.top_mm + 47.5 * kLine;
  auto grey = [&](double x, double y) {
    const double d = page.Darkness(x, y);
    return d > 0.3 && d < 0.8;
  };
  struct Spot {
    const char* what;
    double x, y;
    bool marked;
  };
  const double in_mark = kMarkGapMm + kMarkLengthMm / 2, in_gap = kMarkGapMm / 2, past = kMarkReachMm + 0.5;
  std::vector<Spot> spots;
  for (const auto& [x, y, out_x, out_y] : {std::tuple{left, top, -1, -1}, std::tuple{right, top, 1, -1},
                                           std::tuple{left, bottom, -1, 1}, std::tuple{right, bottom, 1, 1}}) {
    spots.push_back({"crop mark along a rule", x + out_x * in_mark, y, true});
    spots.push_back({"crop mark along a side", x, y + out_y * in_mark, true});
    spots.push_back({"gap between card and crop mark", x + out_x * in_gap, y, false});
    spots.push_back({"gap between card and crop mark", x, y + out_y * in_gap, false});
    spots.push_back({"past the crop mark", x + out_x * past, y, false});
  }
  for (int line = 0; line < 48; ++line) {
    const bool fold = line == 4 || line == 8 || line == 28;
    const double y = card.top_mm + (line + 0.5) * kLine;
    if (line == 0 || line == 47) continue;
    spots.push_back({fold ? "fold mark" : "no fold here", left - in_mark, y, fold});
    spots.push_back({fold ? "fold mark" : "no fold here", right + in_mark, y, fold});
  }
  for (const Spot& s : spots) {
    EXPECT_EQ(grey(s.x, s.y), s.marked) << s.what << " at " << s.x << ", " << s.y;
    if (!s.marked) {
      EXPECT_LT(page.Darkness(s.x, s.y), 0.1) << s.what << " at " << s.x << ", " << s.y;
    }
  }
}

std::string NameOf(const ::testing::TestParamInfo<TapeCase>& info) { return info.param.name; }
std::vector<TapeCase> IbmCases() {
  std::vector<TapeCase> ibm;
  for (const TapeCase& c : kCases) {
    if (c.charset) ibm.push_back(c);
  }
  return ibm;
}
std::vector<TapeCase> PlainCases() {
  std::vector<TapeCase> plain;
  for (const TapeCase& c : kCases) {
    if (!c.charset) plain.push_back(c);
  }
  return plain;
}
INSTANTIATE_TEST_SUITE_P(Tapes, LabelPdfTest, ::testing::ValuesIn(kCases), NameOf);
INSTANTIATE_TEST_SUITE_P(Tapes, LabelPdfFrameTest, ::testing::ValuesIn(IbmCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Tapes, LabelPdfPlainFrameTest, ::testing::ValuesIn(PlainCases()), NameOf);

TEST(LabelPdfPaperTest, TheSystemPaperComesFromLibpaperAndIsA4WhenNoneIsSet) {
  testsupport::ScratchDir dir;
  const char* const before = getenv("PAPERCONF");
  const std::string saved = before ? before : "";
  struct Case {
    const char* file;  // nullptr: no file at all
    double width, height;
  };
  for (const Case& c :
       {Case{"letter\n", 215.9, 279.4}, Case{"a5\n", 148, 210}, Case{"a4\n", 210, 297}, Case{nullptr, 210, 297}}) {
    const std::string path = c.file ? dir.Write("papersize", c.file) : dir.File("none");
    setenv("PAPERCONF", path.c_str(), 1);
    const Paper paper = SystemPaper();
    EXPECT_NEAR(paper.width_mm, c.width, 0.1) << (c.file ? c.file : "no file");
    EXPECT_NEAR(paper.height_mm, c.height, 0.1) << (c.file ? c.file : "no file");
  }
  if (before)
    setenv("PAPERCONF", saved.c_str(), 1);
  else
    unsetenv("PAPERCONF");
}

// A letter page centres the same card elsewhere; a page with two labels
// has both, each with its own words.
TEST(LabelPdfPaperTest, LabelsGoWhereTheyArePlacedOnThePaperGiven) {
  testsupport::ScratchDir dir;
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  tape.Artist.Set("Alpha");
  const std::string a = ComposeLabel(tape, true, DecodePrinterCodes(config::NewProgramFileSettings));
  tape.Artist.Set("Omega");
  const std::string b = ComposeLabel(tape, true, DecodePrinterCodes(config::NewProgramFileSettings));
  const Paper letter = {215.9, 279.4};
  const std::vector<LabelPage> pages = {{PlacedLabel{a, true, 5, 10}, PlacedLabel{b, true, 110, 10}},
                                        {CentredLabel(b, true, letter)}};
  const std::optional<std::string> pdf = LabelPdf(pages, letter, "Two");
  ASSERT_TRUE(pdf.has_value());
  const std::string path = dir.Write("two.pdf", *pdf);
  EXPECT_EQ(printtest::PdfPageCount(path), 2);
  EXPECT_NEAR(printtest::PdfPageSize(path).width_mm, 215.9, kTolerance);
  auto left_of = [&](int page, const std::string& text) {
    for (const printtest::PdfWord& w : PdfWords(path, page)) {
      if (w.text == text) return w.left_mm;
    }
    return -1.0;
  };
  const double artist_left = 2 * kCell;  // after V and a blank, compressed
  EXPECT_NEAR(left_of(1, "Alpha"), 5 + artist_left, kTolerance);
  EXPECT_NEAR(left_of(1, "Omega"), 110 + artist_left, kTolerance);
  EXPECT_NEAR(left_of(2, "Omega"), (215.9 - 67 * kCell) / 2 + artist_left, kTolerance);
}

}  // namespace
}  // namespace print
