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
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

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

void DrawLabel(cairo_t* cr, const FontScale& scale, const PlacedLabel& label) {
  const PrintedCard card = InterpretLabelStream(label.stream);
  const double x0 = label.left_mm * kPointsPerMm, y0 = label.top_mm * kPointsPerMm;
  std::vector<Bar> horizontal, vertical;
  std::vector<PrintedCell> run;
  auto flush = [&] {
    if (!run.empty()) ShowRun(cr, scale, run, x0, y0);
    run.clear();
  };
  for (const PrintedCell& c : card.cells) {
    if (label.charset && IsBoxChar(c.byte)) {
      flush();
      AddBoxChar(horizontal, vertical, c, x0 + c.left_in * kPointsPerInch, y0 + c.top_in * kPointsPerInch);
      continue;
    }
    if (!run.empty() && !FollowsOn(run.back(), c)) flush();
    run.push_back(c);
  }
  flush();
  FillBars(cr, std::move(horizontal), std::move(vertical));
}

cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = *static_cast<int*>(closure);
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

bool Render(cairo_write_func_t write, void* closure, std::span<const LabelPage> pages, const Paper& paper,
            std::string_view title) {
  if (LabelFontFace() == nullptr) return false;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, closure, paper.width_mm * kPointsPerMm,
                                                                 paper.height_mm * kPointsPerMm);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Sondrix");
  cairo_t* cr = cairo_create(surface);
  const FontScale scale = MeasureFont(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const LabelPage& page : pages) {
    for (const PlacedLabel& label : page) DrawLabel(cr, scale, label);
    cairo_show_page(cr);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return drawn && written;
}

}  // namespace

Paper CardSize(std::string_view stream) {
  const PrintedCard card = InterpretLabelStream(stream);
  return {card.width_in * 25.4, card.height_in * 25.4};
}

PlacedLabel CentredLabel(std::string_view stream, bool charset, const Paper& paper) {
  const Paper card = CardSize(stream);
  return {stream, charset, (paper.width_mm - card.width_mm) / 2, (paper.height_mm - card.height_mm) / 2};
}

std::optional<std::string> LabelPdf(std::span<const LabelPage> pages, const Paper& paper, std::string_view title) {
  std::string pdf;
  if (!Render(AppendTo, &pdf, pages, paper, title)) return std::nullopt;
  return pdf;
}

bool WriteLabelPdf(int fd, std::span<const LabelPage> pages, const Paper& paper, std::string_view title) {
  return Render(WriteTo, &fd, pages, paper, title);
}

std::optional<std::string> CentredLabelPdf(std::string_view stream, bool charset, const Paper& paper,
                                           std::string_view title) {
  const std::array<LabelPage, 1> pages = {LabelPage{CentredLabel(stream, charset, paper)}};
  return LabelPdf(pages, paper, title);
}

}  // namespace print
