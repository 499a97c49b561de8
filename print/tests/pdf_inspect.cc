#include "print/tests/pdf_inspect.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <tuple>

#include "platform/codepage.h"

namespace printtest {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kCompressedMm = kMmPerInch * 7 / 120;
constexpr double kNormalMm = kMmPerInch / 10;
constexpr double kLineMm = kMmPerInch / 8;

std::string Unescaped(std::string s) {
  const std::pair<std::string, std::string> entities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                          {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  }
  return s;
}

}  // namespace

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

print::Paper PdfPageSize(const std::string& path) {
  const std::string info = Output("pdfinfo " + Quoted(path));
  std::smatch m;
  if (!std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) {
    ADD_FAILURE() << "no page size in\n" << info;
    return {0, 0};
  }
  return {std::stod(m[1]) * kMmPerInch / 72, std::stod(m[2]) * kMmPerInch / 72};
}

int PdfPageCount(const std::string& path) {
  const std::string info = Output("pdfinfo " + Quoted(path));
  std::smatch m;
  if (!std::regex_search(info, m, std::regex(R"(Pages:\s+([0-9]+))"))) return 0;
  return std::stoi(m[1]);
}

std::vector<std::string> PdfFonts(const std::string& path) {
  std::istringstream in(Output("pdffonts " + Quoted(path)));
  std::vector<std::string> rows;
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n >= 2 && !line.empty()) rows.push_back(line);
  }
  return rows;
}

std::vector<PdfWord> PdfWords(const std::string& path, int page) {
  const std::string html =
      Output("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quoted(path) + " -");
  const std::regex word(
      R"rx(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)rx");
  std::vector<PdfWord> words;
  const double mm = kMmPerInch / 72;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back(
        {std::stod(m[1]) * mm, std::stod(m[2]) * mm, std::stod(m[3]) * mm, std::stod(m[4]) * mm, Unescaped(m[5])});
  }
  return words;
}

// Independent of the renderer: SI and DC2 switch the pitch, CR LF ends a
// line, FF ends the card, ESC takes one byte with it. A line's closing "|"
// stands on the frame's column, the top rule's last character.
std::vector<ExpectedWord> ExpectedWords(std::string_view stream, bool charset) {
  std::vector<ExpectedWord> words;
  double x = 0, pitch = kNormalMm, word_left = 0, last_left = -1, frame_column = -1;
  int line = 0;
  std::string word;
  auto end_word = [&] {
    if (!word.empty()) words.push_back({word_left, line, platform::Cp437ToUtf8(word)});
    word.clear();
  };
  auto end_line = [&] {
    end_word();
    if (frame_column < 0) frame_column = last_left;
    if (!charset && !words.empty() && words.back().line == line && words.back().text == "|" &&
        words.back().left_mm == last_left) {
      words.back().left_mm = frame_column;
    }
  };
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(stream[i]);
    if (b == 0x0C) break;
    if (b == 0x0F) pitch = kCompressedMm;
    if (b == 0x12) pitch = kNormalMm;
    if (b == 0x1B) ++i;
    if (b == 0x0D) end_line(), x = 0;
    if (b == 0x0A) end_word(), ++line;
    if (b < 0x20) continue;
    if (b == ' ' || (charset && b >= 0xB3 && b <= 0xDA)) {
      end_word();
    } else {
      if (word.empty()) word_left = x;
      word += static_cast<char>(b);
    }
    if (b != ' ') last_left = x;
    x += pitch;
  }
  end_word();
  return words;
}

int LineOf(const PdfWord& word, double top_mm) {
  const double middle = (word.top_mm + word.bottom_mm) / 2 - top_mm;
  if (middle < 0) return -1;
  return static_cast<int>(middle / kLineMm);
}

std::vector<PdfWord> InReadingOrder(std::vector<PdfWord> words, double top_mm) {
  std::stable_sort(words.begin(), words.end(), [&](const PdfWord& a, const PdfWord& b) {
    const int la = LineOf(a, top_mm), lb = LineOf(b, top_mm);
    return la != lb ? la < lb : a.left_mm < b.left_mm;
  });
  return words;
}

PageImage::PageImage(const std::string& pdf_path, int page, int dpi) : mm_per_pixel_(kMmPerInch / dpi) {
  const std::string png = pdf_path + "-" + std::to_string(page) + ".png";
  const std::string base = png.substr(0, png.size() - 4);
  Output("pdftoppm -png -gray -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
         std::to_string(page) + " " + Quoted(pdf_path) + " " + Quoted(base));
  Load(png);
}

PageImage PageImage::FromPng(const std::string& png_path, int dpi) {
  PageImage image(kMmPerInch / dpi);
  image.Load(png_path);
  return image;
}

void PageImage::Load(const std::string& png) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "cannot read " << png;
    cairo_surface_destroy(image);
    return;
  }
  cairo_surface_flush(image);
  width_ = cairo_image_surface_get_width(image);
  height_ = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const bool one_byte = cairo_image_surface_get_format(image) == CAIRO_FORMAT_A8;
  stride_ = width_;
  grey_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned char* p = data + static_cast<std::ptrdiff_t>(y) * stride + (one_byte ? x : 4 * x);
      // RGB24 and ARGB32 hold the grey in each of blue, green and red.
      grey_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
          one_byte ? static_cast<std::uint8_t>(255 - p[0]) : p[0];
    }
  }
  cairo_surface_destroy(image);
}

double PageImage::Pixel(int x, int y) const {
  return 1 -
         grey_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(x)] / 255.0;
}

PageImage::Box PageImage::InkBounds(double threshold) const {
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (Pixel(x, y) <= threshold) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {0, 0, 0, 0};
  return {left * mm_per_pixel_, top * mm_per_pixel_, (right + 1) * mm_per_pixel_, (bottom + 1) * mm_per_pixel_};
}

int PageImage::LongestDarkRow(double from_mm, double to_mm) const {
  int longest = 0;
  const int last = std::min(height_ - 1, static_cast<int>(to_mm / mm_per_pixel_));
  for (int y = std::max(0, static_cast<int>(from_mm / mm_per_pixel_)); y <= last; ++y) {
    int run = 0;
    for (int x = 0; x < width_; ++x) {
      run = Pixel(x, y) > 0.5 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

double PageImage::Darkness(double x_mm, double y_mm) const {
  const int x = static_cast<int>(std::floor(x_mm / mm_per_pixel_));
  const int y = static_cast<int>(std::floor(y_mm / mm_per_pixel_));
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Pixel(x, y);
}

// The darkness-weighted middle of the pixels from `from_mm` to `to_mm` along
// one axis, the other held at `at_mm`.
double PageImage::DarkMiddle(double at_mm, double from_mm, double to_mm, bool along_x) const {
  double weight = 0, sum = 0;
  for (int i = static_cast<int>(from_mm / mm_per_pixel_); i <= static_cast<int>(to_mm / mm_per_pixel_); ++i) {
    const double middle = (i + 0.5) * mm_per_pixel_;
    const double d = along_x ? Darkness(middle, at_mm) : Darkness(at_mm, middle);
    weight += d;
    sum += d * middle;
  }
  return weight > 0 ? sum / weight : NAN;
}

double PageImage::VerticalLineX(double y_mm, double x_from_mm, double x_to_mm) const {
  return DarkMiddle(y_mm, x_from_mm, x_to_mm, true);
}

double PageImage::HorizontalLineY(double x_mm, double y_from_mm, double y_to_mm) const {
  return DarkMiddle(x_mm, y_from_mm, y_to_mm, false);
}

CardPlace CentredCard(const print::Paper& paper) {
  return {(paper.width_mm - 67 * kCompressedMm) / 2, (paper.height_mm - 48 * kLineMm) / 2};
}

void ExpectWordsOf(const std::string& pdf_path, int page, std::string_view stream, bool charset, CardPlace card) {
  constexpr double kTolerance = 0.1;
  const std::vector<ExpectedWord> expected = ExpectedWords(stream, charset);
  const std::vector<PdfWord> words = InReadingOrder(PdfWords(pdf_path, page), card.top_mm);
  ASSERT_EQ(words.size(), expected.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].text, expected[i].text) << "word " << i;
    EXPECT_NEAR(words[i].left_mm, card.left_mm + expected[i].left_mm, kTolerance) << words[i].text;
    EXPECT_EQ(LineOf(words[i], card.top_mm), expected[i].line) << words[i].text;
  }
}

void ExpectFrameOf(const std::string& pdf_path, int page, CardPlace card) {
  constexpr double kTolerance = 0.1;
  const PageImage image(pdf_path, page, 400);
  const double x_left = card.left_mm + kCompressedMm / 2, x_right = card.left_mm + 66.5 * kCompressedMm;
  const double y_top = card.top_mm + kLineMm / 2, y_bottom = card.top_mm + 47.5 * kLineMm;
  auto middle_of = [&](int line) { return card.top_mm + (line + 0.5) * kLineMm; };
  auto vertical_at = [&](int line, double x) { return image.VerticalLineX(middle_of(line), x - 0.6, x + 0.6); };
  auto horizontal_at = [&](double x, int line) {
    return image.HorizontalLineY(x, middle_of(line) - 1, middle_of(line) + 1);
  };
  for (int line : {1, 3, 20, 46}) {
    EXPECT_NEAR(vertical_at(line, x_left), x_left, kTolerance) << "left border, line " << line + 1;
    EXPECT_NEAR(vertical_at(line, x_right), x_right, kTolerance) << "right border, line " << line + 1;
  }
  for (double x : {x_left + 3, x_right - 3}) {
    EXPECT_NEAR(horizontal_at(x, 0), y_top, kTolerance) << "top rule at " << x;
    EXPECT_NEAR(horizontal_at(x, 47), y_bottom, kTolerance) << "bottom rule at " << x;
  }
  // Closed corners: dark where the lines meet, white just outside.
  for (const auto& [x, y, dx, dy] : {std::tuple{x_left, y_top, -1, -1}, std::tuple{x_right, y_top, 1, -1},
                                     std::tuple{x_left, y_bottom, -1, 1}, std::tuple{x_right, y_bottom, 1, 1}}) {
    EXPECT_GT(image.Darkness(x, y), 0.5) << x << "," << y;
    EXPECT_LT(image.Darkness(x + dx * 0.3, y + dy * 0.3), 0.1) << x << "," << y;
  }
  // Lines 6 to 8, also in normal pitch: the right side on the frame's own
  // column, and nothing where the printer would put it (2 compressed cells,
  // 36 normal, 4 compressed, and the middle of the last).
  const double wide_right = card.left_mm + 6.5 * kCompressedMm + 36 * kNormalMm;
  for (int line = 5; line <= 7; ++line) {
    EXPECT_NEAR(vertical_at(line, x_right), x_right, kTolerance) << "right border, line " << line + 1;
    EXPECT_LT(image.Darkness(wide_right, middle_of(line)), 0.1) << "a stub outside the card, line " << line + 1;
    for (double y : {middle_of(line) - kLineMm / 2 + 0.05, middle_of(line) + kLineMm / 2 - 0.05}) {
      EXPECT_GT(image.Darkness(x_right, y), 0.5) << "the right border is open on line " << line + 1 << " at " << y;
    }
  }
}

}  // namespace printtest
