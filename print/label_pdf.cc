// The label drawn on a PDF page by cairo: text in DejaVu Sans Mono (found
// through fontconfig, embedded as a subset so that it can be searched),
// scaled so that every character fills its cell's pitch, and on the IBM set
// the line-drawing characters as filled bars that meet exactly at the cells'
// edges.
#include "print/label_pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/codepage.h"

namespace print {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kPointsPerMm = kPointsPerInch / 25.4;
// Every character is as tall as one line at 8 lines per inch, in any pitch,
// as a dot-matrix head prints it.
constexpr double kGlyphLineInches = 1.0 / 8;
constexpr double kStrokeWidth = 0.25 * kPointsPerMm;
constexpr double kRailOffset = 0.35 * kPointsPerMm;  // each rail of a double line from the middle

// The arms of the line-drawing characters B3h-DAh: up, down, left, right;
// 0 none, 1 single line, 2 double line.
struct Arms {
  std::uint8_t up, down, left, right;
};
constexpr unsigned char kFirstBoxChar = 0xB3, kLastBoxChar = 0xDA;
constexpr std::array<Arms, kLastBoxChar - kFirstBoxChar + 1> kBoxArms = {{
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // B3 │ ┤ ╡ ╢ ╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // B8 ╕ ╣ ║ ╗ ╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // BD ╜ ╛ ┐ └ ┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // C2 ┬ ├ ─ ┼ ╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // C7 ╟ ╚ ╔ ╩ ╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // CC ╠ ═ ╬ ╧ ╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // D1 ╤ ╥ ╙ ╘ ╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // D6 ╓ ╫ ╪ ┘ ┌
}};

bool IsBoxChar(unsigned char b) { return b >= kFirstBoxChar && b <= kLastBoxChar; }

// A filled bar of a stroke: horizontal bars run along x, vertical along y.
struct Bar {
  double along0, along1;  // from, to along the bar
  double across0, across1;
};

// Where a rail of an arm starts near the cell's middle, as a distance past
// the middle in the arm's direction (negative: short of it). The arm's rails
// stop at the perpendicular rails they meet, or run to the far one at a
// corner. `toward_positive`/`toward_negative`: whether the perpendicular
// arms go down/right and up/left.
double RailStart(int kind, double rail_offset, bool toward_positive, bool toward_negative,
                 double perpendicular_offset) {
  if (!toward_positive && !toward_negative) return 0;
  if (kind == 1) return toward_positive && toward_negative ? perpendicular_offset : -perpendicular_offset;
  if (toward_positive && toward_negative) return perpendicular_offset;
  if (perpendicular_offset == 0) return 0;
  return toward_positive ? rail_offset : -rail_offset;
}

// The bars of one arm, from the cell's `middle` to its `edge` along the
// arm, centred on `across`.
void AddArm(std::vector<Bar>& bars, int kind, double middle, double edge, double across, bool toward_positive,
            bool toward_negative, double perpendicular_offset) {
  if (kind == 0) return;
  const double dir = edge > middle ? 1 : -1;
  const double half = kStrokeWidth / 2;
  const std::array<double, 2> rails = {-kRailOffset, kRailOffset};
  for (std::size_t i = 0; i < (kind == 2 ? 2u : 1u); ++i) {
    const double offset = kind == 2 ? rails[i] : 0;
    // Past the joint by half a stroke, so that corners are square.
    const double start =
        middle + dir * (RailStart(kind, offset, toward_positive, toward_negative, perpendicular_offset) - half);
    bars.push_back({std::min(start, edge), std::max(start, edge), across + offset - half, across + offset + half});
  }
}

void AddBoxChar(std::vector<Bar>& horizontal, std::vector<Bar>& vertical, const PrintedCell& c, double x, double y) {
  const Arms a = kBoxArms[c.byte - kFirstBoxChar];
  const double w = c.width_in * kPointsPerInch, h = c.height_in * kPointsPerInch;
  const double cx = x + w / 2, cy = y + h / 2;
  const double vertical_offset = (a.up == 2 || a.down == 2) ? kRailOffset : 0;
  const double horizontal_offset = (a.left == 2 || a.right == 2) ? kRailOffset : 0;
  AddArm(horizontal, a.left, cx, x, cy, a.down != 0, a.up != 0, vertical_offset);
  AddArm(horizontal, a.right, cx, x + w, cy, a.down != 0, a.up != 0, vertical_offset);
  AddArm(vertical, a.up, cy, y, cx, a.right != 0, a.left != 0, horizontal_offset);
  AddArm(vertical, a.down, cy, y + h, cx, a.right != 0, a.left != 0, horizontal_offset);
}

// Bars that touch along one line become one, so that the frame has no seams.
std::vector<Bar> Merged(std::vector<Bar> bars) {
  constexpr double kTouch = 1e-6;
  std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
    if (a.across0 != b.across0) return a.across0 < b.across0;
    return a.along0 < b.along0;
  });
  std::vector<Bar> out;
  for (const Bar& b : bars) {
    if (!out.empty() && std::abs(out.back().across0 - b.across0) < kTouch &&
        std::abs(out.back().across1 - b.across1) < kTouch && b.along0 <= out.back().along1 + kTouch) {
      out.back().along1 = std::max(out.back().along1, b.along1);
    } else {
      out.push_back(b);
    }
  }
  return out;
}

void FillBars(cairo_t* cr, std::vector<Bar> horizontal, std::vector<Bar> vertical) {
  for (const Bar& b : Merged(std::move(horizontal))) {
    cairo_rectangle(cr, b.along0, b.across0, b.along1 - b.along0, b.across1 - b.across0);
  }
  for (const Bar& b : Merged(std::move(vertical))) {
    cairo_rectangle(cr, b.across0, b.along0, b.across1 - b.across0, b.along1 - b.along0);
  }
  cairo_fill(cr);
}

// DejaVu Sans Mono as fontconfig finds it (its nearest monospace face when
// it is missing); made once, kept for the program's life.
cairo_font_face_t* LabelFontFace() {
  static cairo_font_face_t* const face = [] {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans Mono:style=Book"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return static_cast<cairo_font_face_t*>(nullptr);
    cairo_font_face_t* f = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return f;
  }();
  return face;
}

struct FontScale {
  double advance_em;  // a character's advance at size 1
  double ascent_em, height_em;
};

FontScale MeasureFont(cairo_t* cr) {
  cairo_set_font_face(cr, LabelFontFace());
  cairo_set_font_size(cr, 1);
  cairo_text_extents_t text;
  cairo_text_extents(cr, "M", &text);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  return {text.x_advance > 0 ? text.x_advance : 0.6, font.ascent, font.ascent + font.descent};
}

// One run of characters on one line in one pitch, as text with every glyph
// at its cell.
void ShowRun(cairo_t* cr, const FontScale& scale, std::span<const PrintedCell> run, double x0, double y0) {
  std::string cp437;
  for (const PrintedCell& c : run) cp437 += static_cast<char>(c.byte);
  const std::string utf8 = platform::Cp437ToUtf8(cp437);
  const double glyph_height = kGlyphLineInches * kPointsPerInch / scale.height_em;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, run.front().width_in * kPointsPerInch / scale.advance_em, glyph_height);
  cairo_set_font_matrix(cr, &m);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int glyph_count = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int cluster_count = 0;
  cairo_text_cluster_flags_t flags{};
  if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &glyph_count,
                                       &clusters, &cluster_count, &flags) != CAIRO_STATUS_SUCCESS) {
    return;
  }
  // One glyph per character in a monospace face; placed by the printer's
  // pitch, not the face's own advance.
  const double baseline = y0 + run.front().top_in * kPointsPerInch + scale.ascent_em * glyph_height;
  for (int i = 0; i < glyph_count && static_cast<std::size_t>(i) < run.size(); ++i) {
    glyphs[i].x = x0 + run[static_cast<std::size_t>(i)].left_in * kPointsPerInch;
    glyphs[i].y = baseline;
  }
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyph_count, clusters, cluster_count,
                         flags);
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
}

bool FollowsOn(const PrintedCell& before, const PrintedCell& c) {
  constexpr double kSame = 1e-9;
  return std::abs(before.top_in - c.top_in) < kSame && std::abs(before.width_in - c.width_in) < kSame &&
         std::abs(before.left_in + before.width_in - c.left_in) < kSame;
}

bool SameLine(const PrintedCell& a, const PrintedCell& b) { return std::abs(a.top_in - b.top_in) < 1e-9; }

// The last cell of each line, in the order printed.
std::vector<std::size_t> LineEnds(const PrintedCard& card) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < card.cells.size(); ++i) {
    if (i + 1 == card.cells.size() || !SameLine(card.cells[i], card.cells[i + 1])) ends.push_back(i);
  }
  return ends;
}

// The card as cut: a line whose closing frame character the printer put
// past the frame's column (lines 6 to 8 in normal pitch) has it drawn on
// that column; its text stays where the printer puts it.
PrintedCard ClosedFrame(PrintedCard card, bool charset) {
  const std::vector<std::size_t> ends = LineEnds(card);
  if (ends.empty()) return card;
  const unsigned char vertical = charset ? 0xB3 : '|';
  const PrintedCell column = card.cells[ends.front()];
  for (std::size_t end : ends) {
    PrintedCell& c = card.cells[end];
    if (c.byte != vertical) continue;
    c.left_in = column.left_in;
    c.width_in = column.width_in;
  }
  return card;
}

// The rules a J-card folds on, 0-based lines of the label: under the
// recording data (back flap, 12.7 mm at 8 lines per inch), under the titles
// (the spine) and between the two blocks of tracks (the front; the inside
// flap follows).
constexpr std::array<std::size_t, 3> kFoldLines = {4, 8, 28};

// Every label on a page, read once: the cells as drawn, where its frame
// lies on the page and where its folds do, in points.
struct PageCard {
  PrintedCard card;
  double x0, y0;  // the block's corner
  double left, top, right, bottom;
  std::vector<double> folds;
};

PageCard ReadCard(const PlacedLabel& label) {
  PageCard c{ClosedFrame(InterpretLabelStream(label.stream), label.charset),
             label.left_mm * kPointsPerMm,
             label.top_mm * kPointsPerMm,
             0,
             0,
             0,
             0,
             {}};
  const CardFrame frame = FrameOf(c.card);
  c.left = c.x0 + frame.left_mm * kPointsPerMm;
  c.top = c.y0 + frame.top_mm * kPointsPerMm;
  c.right = c.left + frame.width_mm * kPointsPerMm;
  c.bottom = c.top + frame.height_mm * kPointsPerMm;
  const std::vector<std::size_t> ends = LineEnds(c.card);
  for (std::size_t line : kFoldLines) {
    if (line + 1 >= ends.size()) continue;  // not a label's whole card
    const PrintedCell& cell = c.card.cells[ends[line]];
    c.folds.push_back(c.y0 + (cell.top_in + cell.height_in / 2) * kPointsPerInch);
  }
  return c;
}

void DrawLabel(cairo_t* cr, const FontScale& scale, const PageCard& placed, bool charset) {
  std::vector<Bar> horizontal, vertical;
  std::vector<PrintedCell> run;
  auto flush = [&] {
    if (!run.empty()) ShowRun(cr, scale, run, placed.x0, placed.y0);
    run.clear();
  };
  for (const PrintedCell& c : placed.card.cells) {
    if (charset && IsBoxChar(c.byte)) {
      flush();
      AddBoxChar(horizontal, vertical, c, placed.x0 + c.left_in * kPointsPerInch,
                 placed.y0 + c.top_in * kPointsPerInch);
      continue;
    }
    if (!run.empty() && !FollowsOn(run.back(), c)) flush();
    run.push_back(c);
  }
  flush();
  FillBars(cr, std::move(horizontal), std::move(vertical));
}

// A mark from (x0, y0) to (x1, y1), along one axis.
struct Mark {
  double x0, y0, x1, y1;
};

constexpr double kMarkWidth = 0.15 * kPointsPerMm;
constexpr double kMarkGrey = 0.45;

// Whether a mark would touch a card's frame (its lines included).
bool OnACard(const Mark& m, std::span<const PageCard> cards) {
  const double reach = kStrokeWidth / 2 + kMarkWidth / 2;
  for (const PageCard& c : cards) {
    if (std::max(m.x0, m.x1) >= c.left - reach && std::min(m.x0, m.x1) <= c.right + reach &&
        std::max(m.y0, m.y1) >= c.top - reach && std::min(m.y0, m.y1) <= c.bottom + reach) {
      return true;
    }
  }
  return false;
}

std::vector<Mark> MarksOf(const PageCard& c, LabelMarks marks) {
  constexpr double gap = kMarkGapMm * kPointsPerMm, reach = kMarkReachMm * kPointsPerMm;
  std::vector<Mark> out;
  if (marks.crop) {
    for (const double x : {c.left, c.right}) {
      for (const double y : {c.top, c.bottom}) {
        const double out_x = x == c.left ? -1 : 1, out_y = y == c.top ? -1 : 1;
        out.push_back({x + out_x * gap, y, x + out_x * reach, y});
        out.push_back({x, y + out_y * gap, x, y + out_y * reach});
      }
    }
  }
  if (marks.fold) {
    for (const double y : c.folds) {
      out.push_back({c.left - gap, y, c.left - reach, y});
      out.push_back({c.right + gap, y, c.right + reach, y});
    }
  }
  return out;
}

void DrawMarks(cairo_t* cr, std::span<const PageCard> cards, LabelMarks marks) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, kMarkGrey, kMarkGrey, kMarkGrey);
  cairo_set_line_width(cr, kMarkWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (const PageCard& c : cards) {
    for (const Mark& m : MarksOf(c, marks)) {
      if (OnACard(m, cards)) continue;
      cairo_move_to(cr, m.x0, m.y0);
      cairo_line_to(cr, m.x1, m.y1);
    }
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

constexpr std::string_view kSizeNote = "Print at actual size (100 %). This bar is 50 mm:";
constexpr double kNoteTextMm = 3.2, kNoteBarHeightMm = 2;

void DrawSizeNote(cairo_t* cr, double left_mm, double top_mm) {
  const double x = left_mm * kPointsPerMm, y = top_mm * kPointsPerMm;
  cairo_save(cr);
  cairo_set_font_face(cr, LabelFontFace());
  cairo_set_font_size(cr, kNoteTextMm * kPointsPerMm);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_move_to(cr, x, y + font.ascent);
  const std::string text(kSizeNote);
  cairo_show_text(cr, text.c_str());
  const double bar_x = x + (kSizeNoteWidthMm - kSizeBarMm) * kPointsPerMm;
  const double bar_y = y + (font.ascent - kNoteBarHeightMm * kPointsPerMm) / 2;
  cairo_rectangle(cr, bar_x, bar_y, kSizeBarMm * kPointsPerMm, kNoteBarHeightMm * kPointsPerMm);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawPage(cairo_t* cr, const FontScale& scale, const LabelPage& page, const PageExtras& extras) {
  std::vector<PageCard> cards;
  cards.reserve(page.size());
  for (const PlacedLabel& label : page) cards.push_back(ReadCard(label));
  for (std::size_t i = 0; i < page.size(); ++i) DrawLabel(cr, scale, cards[i], page[i].charset);
  if (extras.marks.crop || extras.marks.fold) DrawMarks(cr, cards, extras.marks);
  if (extras.size_note) DrawSizeNote(cr, extras.note_left_mm, extras.note_top_mm);
}

cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t ToSink(void* closure, const unsigned char* data, unsigned int length) {
  const ByteSink& sink = *static_cast<const ByteSink*>(closure);
  return sink({reinterpret_cast<const char*>(data), length}) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool Render(cairo_write_func_t write, void* closure, std::span<const LabelPage> pages, const Paper& paper,
            std::string_view title, const PageExtras& extras) {
  if (LabelFontFace() == nullptr) return false;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, closure, paper.width_mm * kPointsPerMm,
                                                                 paper.height_mm * kPointsPerMm);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Sondrix");
  cairo_t* cr = cairo_create(surface);
  const FontScale scale = MeasureFont(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const LabelPage& page : pages) {
    DrawPage(cr, scale, page, extras);
    cairo_show_page(cr);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return drawn && written;
}

void PutBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// cairo writes no resolution into a PNG: a pHYs chunk (pixels per metre)
// goes in after the header chunk, which comes first at a fixed length.
std::optional<std::string> WithResolution(const std::string& png, int dpi) {
  constexpr std::size_t kSignatureAndHeader = 8 + 4 + 4 + 13 + 4;
  if (png.size() < kSignatureAndHeader || png.compare(12, 4, "IHDR") != 0) return std::nullopt;
  const auto per_metre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  std::string chunk;
  PutBigEndian32(chunk, 9);
  chunk += "pHYs";
  PutBigEndian32(chunk, per_metre);
  PutBigEndian32(chunk, per_metre);
  chunk += '\x01';  // the unit is the metre
  const auto* typed = reinterpret_cast<const Bytef*>(chunk.data() + 4);
  PutBigEndian32(chunk, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), typed, 4 + 9)));
  std::string out = png.substr(0, kSignatureAndHeader);
  out += chunk;
  out.append(png, kSignatureAndHeader);
  return out;
}

}  // namespace

CardFrame FrameOf(const PrintedCard& card) {
  const std::vector<std::size_t> ends = LineEnds(card);
  if (ends.empty()) return {};
  const PrintedCell& first = card.cells.front();
  const PrintedCell& corner = card.cells[ends.front()];
  const PrintedCell& last = card.cells.back();
  const double left = first.left_in + first.width_in / 2, top = first.top_in + first.height_in / 2;
  const double right = corner.left_in + corner.width_in / 2, bottom = last.top_in + last.height_in / 2;
  return {left * 25.4, top * 25.4, (right - left) * 25.4, (bottom - top) * 25.4};
}

Paper CardSize(std::string_view stream) {
  const CardFrame frame = FrameOf(InterpretLabelStream(stream));
  return {frame.width_mm, frame.height_mm};
}

PlacedLabel CentredLabel(std::string_view stream, bool charset, const Paper& paper) {
  const CardFrame frame = FrameOf(InterpretLabelStream(stream));
  return {stream, charset, (paper.width_mm - frame.width_mm) / 2 - frame.left_mm,
          (paper.height_mm - frame.height_mm) / 2 - frame.top_mm};
}

std::optional<std::string> LabelPdf(std::span<const LabelPage> pages, const Paper& paper, std::string_view title,
                                    const PageExtras& extras) {
  std::string pdf;
  if (!Render(AppendTo, &pdf, pages, paper, title, extras)) return std::nullopt;
  return pdf;
}

bool WriteLabelPdf(const ByteSink& sink, std::span<const LabelPage> pages, const Paper& paper, std::string_view title,
                   const PageExtras& extras) {
  return Render(ToSink, const_cast<ByteSink*>(&sink), pages, paper, title, extras);
}

bool WriteLabelPng(const ByteSink& sink, const LabelPage& page, const Paper& paper, const PageExtras& extras, int dpi) {
  if (LabelFontFace() == nullptr) return false;
  const double pixels_per_mm = dpi / 25.4;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(paper.width_mm * pixels_per_mm)),
                                 static_cast<int>(std::lround(paper.height_mm * pixels_per_mm)));
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, dpi / kPointsPerInch, dpi / kPointsPerInch);
  const FontScale scale = MeasureFont(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  DrawPage(cr, scale, page, extras);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  std::string png;
  const bool made = drawn && cairo_surface_write_to_png_stream(surface, AppendTo, &png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!made) return false;
  const std::optional<std::string> with_resolution = WithResolution(png, dpi);
  return with_resolution && sink(*with_resolution);
}

std::optional<std::string> CentredLabelPdf(std::string_view stream, bool charset, const Paper& paper,
                                           std::string_view title) {
  const std::array<LabelPage, 1> pages = {LabelPage{CentredLabel(stream, charset, paper)}};
  return LabelPdf(pages, paper, title, {kCropAndFoldMarks});
}

}  // namespace print
