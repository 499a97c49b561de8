#include "ui/window.h"

#include <algorithm>

#include "platform/terminal.h"
#include "ui/keyboard.h"
#include "ui/layers.h"
#include "ui/status.h"
#include "ui/window_impl.h"

namespace ui {
namespace {

constexpr std::uint8_t kUpArrow = 0x18;
constexpr std::uint8_t kDownArrow = 0x19;
constexpr std::uint8_t kRightArrow = 0x1A;
constexpr std::uint8_t kLeftArrow = 0x1B;
constexpr std::uint8_t kTrack = 0xB0;
constexpr std::uint8_t kSlider = 0xB2;

// Also refuses an empty rectangle, which TakeShadow relies on: beside a window that ends in column
// 80 the shadow strip would run from 81 to 80 and is skipped.
bool FitsScreen(const Rect& r) {
  return r.left >= 1 && r.top >= 1 && r.right <= kScreenCols && r.bottom <= kScreenRows && r.left <= r.right &&
         r.top <= r.bottom;
}

// The cells of a scroll bar along its edge: first and last are the arrows.
struct BarCells {
  int first;
  int last;
  // Arrows at 5 and 9 leave 3 cells. The result is zero or negative when the arrows touch or
  // cross, so callers test it before using it.
  int TrackLength() const { return last - first - 1; }
};

// The inset is taken off both ends of the edge: rows 3 to 11 with an inset of 2 put the arrows on
// rows 5 and 9.
BarCells CellsOf(const Rect& outer, Edge edge, int inset) {
  if (edge == Edge::kRight) return {outer.top + inset, outer.bottom - inset};
  return {outer.left + inset, outer.right - inset};
}

// Scales the value onto the track, rounding down, so that only the maximum reaches the last cell.
// With 0 to 59 on 3 cells, 30 gives 30 * 2 / 59 = 1 and 59 gives 2. The first test keeps an empty
// range from dividing by zero, and a value outside the range stands at the nearer end.
int SliderOffset(const Window::Impl::Bar& bar, int track) {
  if (track <= 1 || bar.max <= bar.min) return 0;
  const int value = std::clamp(bar.value, bar.min, bar.max);
  return static_cast<int>(static_cast<long>(value - bar.min) * (track - 1) / (bar.max - bar.min));
}

// Returns nullptr when curses cannot make the window; otherwise the caller owns it and must delwin
// it.
WINDOW* BlankWindow(const Rect& r, Attr attr) {
  WINDOW* win = newwin(r.Height(), r.Width(), r.top - 1, r.left - 1);
  if (win == nullptr) return nullptr;
  for (int y = 0; y < r.Height(); ++y) {
    for (int x = 0; x < r.Width(); ++x) detail::PutCell(win, y, x, ' ', attr);
  }
  return win;
}

// Only the size of r counts: drawing starts at the window's own corner, so win must be as large as
// r.
void DrawBox(WINDOW* win, const Rect& r, const FrameChars& f, Attr attr) {
  const int h = r.Height();
  const int w = r.Width();
  for (int x = 1; x < w - 1; ++x) {
    detail::PutCell(win, 0, x, f.horizontal, attr);
    detail::PutCell(win, h - 1, x, f.horizontal, attr);
  }
  for (int y = 1; y < h - 1; ++y) {
    detail::PutCell(win, y, 0, f.vertical, attr);
    detail::PutCell(win, y, w - 1, f.vertical, attr);
  }
  detail::PutCell(win, 0, 0, f.top_left, attr);
  detail::PutCell(win, 0, w - 1, f.top_right, attr);
  detail::PutCell(win, h - 1, 0, f.bottom_left, attr);
  detail::PutCell(win, h - 1, w - 1, f.bottom_right, attr);
}

}  // namespace

void Window::Impl::PaintFrame() {
  if (!Framed() || win == nullptr) return;
  DrawBox(win, outer, frame, Colour(pair::kFrame));
  const int inner_w = inner.Width();
  for (const Header& h : headers) {
    // A header longer than the inner width is cut, so it cannot run over the corners. Centred, 8
    // characters in an inner area of columns 46 to 75 start at 46 + (30 - 8) / 2 = 57.
    const int len = std::min(static_cast<int>(h.text.size()), inner_w);
    const std::string_view text(h.text.data(), static_cast<std::size_t>(len));
    int col = inner.left;
    if (h.pos == HeaderPos::kTopCentre || h.pos == HeaderPos::kBottomCentre) col = inner.left + (inner_w - len) / 2;
    if (h.pos == HeaderPos::kTopRight || h.pos == HeaderPos::kBottomRight) col = inner.right - len + 1;
    const bool top = h.pos == HeaderPos::kTopLeft || h.pos == HeaderPos::kTopCentre || h.pos == HeaderPos::kTopRight;
    detail::PutText(win, top ? 0 : Y(outer.bottom), X(col), text, Colour(pair::kHeader));
  }
  // Bars go on last and cover any header text in their cells.
  PaintBar(Edge::kRight);
  PaintBar(Edge::kBottom);
}

// Needs an existing win; PaintFrame and SetSlider check that before they call.
void Window::Impl::PaintBar(Edge edge) {
  const Bar& bar = BarOn(edge);
  if (!bar.present || !Framed()) return;
  const BarCells cells = CellsOf(outer, edge, bar.inset);
  if (cells.TrackLength() < 1) return;
  const bool vertical = edge == Edge::kRight;
  auto put = [&](int along, std::uint8_t ch, int colour_pair) {
    const int y = vertical ? Y(along) : Y(outer.bottom);
    const int x = vertical ? X(outer.right) : X(along);
    detail::PutCell(win, y, x, ch, Colour(colour_pair));
  };
  put(cells.first, vertical ? kUpArrow : kLeftArrow, pair::kScrollBar);
  put(cells.last, vertical ? kDownArrow : kRightArrow, pair::kScrollBar);
  for (int i = cells.first + 1; i < cells.last; ++i) put(i, kTrack, pair::kScrollBar);
  // The slider replaces one track cell, so it has to follow the loop.
  put(cells.first + 1 + SliderOffset(bar, cells.TrackLength()), kSlider, pair::kSlider);
}

void Window::Impl::TakeShadow() {
  // The right strip is two columns wide and starts one row down; the lower one starts two columns
  // in and stops at the window's right edge, so the two never overlap. A window on columns 45 to
  // 76, rows 13 to 21 gets columns 77 to 78 on rows 14 to 22, and columns 47 to 76 on row 22.
  const Rect strips[2] = {
      {outer.right + 1, outer.top + 1, std::min(outer.right + 2, kScreenCols), std::min(outer.bottom + 1, kScreenRows)},
      {outer.left + 2, outer.bottom + 1, outer.right, outer.bottom + 1},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    ShadowStrip& s = shadow[i];
    const Rect& r = strips[i];
    if (!FitsScreen(r)) continue;
    // An existing strip is filled again in place. Its size still fits, because Init drops the
    // strips before it sets a new outer area.
    if (s.win == nullptr) {
      s.win = newwin(r.Height(), r.Width(), r.top - 1, r.left - 1);
      if (s.win == nullptr) continue;
      s.panel = new_panel(s.win);
    }
    show_panel(s.panel);
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int col = r.left; col <= r.right; ++col) {
        const detail::Spot under = detail::TopAt(col, row, s.panel);
        // The strip holds a dimmed copy, not a view: later changes beneath it show only after
        // TakeShadow has run again.
        cchar_t cell{};
        mvwin_wch(under.win, under.y, under.x, &cell);
        const cchar_t dimmed = detail::Recoloured(cell, Pick(kShadowAttr));
        mvwadd_wch(s.win, row - r.top, col - r.left, &dimmed);
      }
    }
  }
}

void Window::Impl::DropShadow() {
  for (ShadowStrip& s : shadow) {
    // The panel goes before its window, as it still points to it. Clearing the entry lets
    // TakeShadow make a new strip and makes a second call harmless.
    if (s.panel != nullptr) del_panel(s.panel);
    if (s.win != nullptr) delwin(s.win);
    s = {};
  }
}

// Growing (or shrinking) empty frames from the middle, one step per delay.
void Window::Impl::Explode(bool opening) {
  const int delay = detail::ExplodeDelay(explode_ms);
  if ((options & window_option::kExplode) == 0 || delay <= 0) return;
  const int w = outer.Width();
  const int h = outer.Height();
  // Half the shorter side, rounded up. A 32 x 9 window has 5 steps, of which the loop draws 4: 6 x
  // 2 first and 25 x 7 last when opening, the reverse when closing. Full size is left to the real
  // window.
  const int steps = std::max(1, (std::min(w, h) + 1) / 2);
  for (int n = 1; n < steps; ++n) {
    const int i = opening ? n : steps - n;
    // A framed step needs two cells each way to have room for its corners.
    const int sw = std::max(Framed() ? 2 : 1, w * i / steps);
    const int sh = std::max(Framed() ? 2 : 1, h * i / steps);
    const Rect r{outer.left + (w - sw) / 2, outer.top + (h - sh) / 2, 0, 0};
    const Rect step{r.left, r.top, r.left + sw - 1, r.top + sh - 1};
    WINDOW* frame_win = BlankWindow(step, Colour(pair::kText));
    // Only the animation is cut short; Draw and Erase carry on and refresh by themselves.
    if (frame_win == nullptr) return;
    if (Framed()) DrawBox(frame_win, step, frame, Colour(pair::kFrame));
    PANEL* p = new_panel(frame_win);
    Refresh();
    platform::SleepMilliseconds(delay);
    del_panel(p);
    delwin(frame_win);
  }
  Refresh();
}

// Headers, hot spots, bars and frame characters survive this, so a second Init keeps them. With
// the pointers cleared it can be called again at no harm.
void Window::Impl::Release() {
  DropShadow();
  if (panel != nullptr) del_panel(panel);
  if (win != nullptr) delwin(win);
  panel = nullptr;
  win = nullptr;
  shown = false;
}

Window::Window() : impl_(std::make_unique<Impl>()) {}

// Erase has already wiped the lines of a window that is not shown. Lines and the current-window
// record are both keyed by this address, so they must go before the object does.
Window::~Window() {
  if (impl_->shown) detail::WipeWrittenLines(this);
  detail::RemoveCurrentWindow(this);
  impl_->Release();
}

// Returns the status and also keeps it for Status. The outer area has to fit, so a framed window's
// inner area can be at most columns 2 to 79 and rows 2 to 24. The options replace those set
// before, including what SetShadow and SetExplodeDelay switched on.
std::uint16_t Window::Init(Rect inner, const ColourSet& colours, unsigned options) {
  Impl& w = *impl_;
  w.Release();
  w.inner = inner;
  w.colours = colours;
  w.options = options;
  w.outer = (options & window_option::kFramed) ? Rect{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1}
                                               : inner;
  w.status = status::kOk;
  if (!ScreenStarted()) return w.status = status::kNoScreen;
  if (!FitsScreen(w.outer)) return w.status = status::kOffScreen;
  w.win = BlankWindow(w.outer, w.Colour(pair::kText));
  if (w.win == nullptr) return w.status = status::kNoMemory;
  w.panel = new_panel(w.win);
  if (w.panel == nullptr) {
    w.Release();
    return w.status = status::kNoMemory;
  }
  // A new panel starts out visible on top of the deck; it must stay out of sight until Draw.
  hide_panel(w.panel);
  return w.status;
}

std::uint16_t Window::Status() const { return impl_->status; }

// Like headers and new scroll bars, this shows only when the next Draw or Redraw paints the frame.
void Window::SetFrame(const FrameChars& frame) { impl_->frame = frame; }

void Window::AddHeader(std::string_view text, HeaderPos pos) { impl_->headers.push_back({std::string(text), pos}); }

void Window::ClearHeaders() { impl_->headers.clear(); }

// Spots may overlap; HotSpotAt then answers with the one added first.
void Window::AddHotSpot(Corner corner, int offset, int width, int code) {
  impl_->hot_spots.push_back({corner, offset, width, code});
}

void Window::ClearHotSpots() { impl_->hot_spots.clear(); }

void Window::AddScrollBar(Edge edge, int inset, int min, int max) { impl_->BarOn(edge) = {true, inset, min, max, min}; }

// The value is stored as given and limited to the range only when the slider is placed.
void Window::SetSlider(Edge edge, int value) {
  Impl::Bar& bar = impl_->BarOn(edge);
  if (!bar.present || bar.value == value) return;
  bar.value = value;
  if (impl_->win != nullptr) impl_->PaintBar(edge);
}

void Window::SetExplodeDelay(int ms) {
  impl_->explode_ms = ms;
  impl_->options |= window_option::kExplode;
}

void Window::Draw() {
  Impl& w = *impl_;
  if (w.win == nullptr) return;
  w.PaintFrame();
  if (!w.shown) {
    // The panel is still hidden here, so the growing frames appear over the background. The shadow
    // follows once the last of them is gone, or it would copy their cells.
    w.Explode(true);
    if (w.options & window_option::kShadow) w.TakeShadow();
  } else {
    // Strips are raised first and the window after them, which keeps it above its own shadow.
    for (Impl::ShadowStrip& s : w.shadow) {
      if (s.panel != nullptr) top_panel(s.panel);
    }
  }
  show_panel(w.panel);
  top_panel(w.panel);
  w.shown = true;
  if (w.options & window_option::kCurrent) detail::PushCurrentWindow(this, w.inner);
  Refresh();
}

void Window::Erase() {
  Impl& w = *impl_;
  if (!w.shown) return;
  // Hidden before the closing animation, as the full window would otherwise stay visible around
  // the shrinking frames.
  hide_panel(w.panel);
  w.DropShadow();
  w.shown = false;
  detail::WipeWrittenLines(this);
  detail::RemoveCurrentWindow(this);
  w.Explode(false);
  Refresh();
}

void Window::Redraw() {
  Impl& w = *impl_;
  if (w.win == nullptr) return;
  w.PaintFrame();
  if (w.shown && (w.options & window_option::kShadow)) w.TakeShadow();
}

bool Window::Shown() const { return impl_->shown; }

// Column and row count from 1 inside the inner area. Text is clipped at both sides and never
// wraps: "ABCD" from column -1 shows C in column 1 and D in column 2.
void Window::Write(int col, int row, std::string_view cp437, Attr attr) {
  const Impl& w = *impl_;
  if (w.win == nullptr || row < 1 || row > w.inner.Height()) return;
  for (char c : cp437) {
    if (col >= 1 && col <= w.inner.Width()) {
      detail::PutCell(w.win, w.Y(w.inner.top + row - 1), w.X(w.inner.left + col - 1), static_cast<std::uint8_t>(c),
                      attr);
    }
    ++col;
  }
}

void Window::Write(int col, int row, std::string_view cp437, AttrPair attr) { Write(col, row, cp437, Pick(attr)); }

void Window::Clear() {
  const Impl& w = *impl_;
  // The lower limit of 0 keeps a negative width from becoming a huge string length.
  const std::string blanks(static_cast<std::size_t>(std::max(0, w.inner.Width())), ' ');
  for (int row = 1; row <= w.inner.Height(); ++row) Write(1, row, blanks, w.Colour(pair::kText));
  // Wiped text must not be repeated on the normal terminal when the screen ends.
  detail::WipeWrittenLines(this);
}

int Window::HotSpotAt(int col, int row) const {
  const Impl& w = *impl_;
  if (!w.Framed()) return 0;
  for (Edge edge : {Edge::kRight, Edge::kBottom}) {
    const Impl::Bar& bar = w.BarOn(edge);
    if (!bar.present) continue;
    const BarCells cells = CellsOf(w.outer, edge, bar.inset);
    const bool vertical = edge == Edge::kRight;
    const int along = vertical ? row : col;
    if ((vertical ? col != w.outer.right : row != w.outer.bottom) || along < cells.first || along > cells.last)
      continue;
    if (along == cells.first) return vertical ? kBarUpArrow : kBarLeftArrow;
    if (along == cells.last) return vertical ? kBarDownArrow : kBarRightArrow;
    return kBarTrack;
  }
  for (const Impl::HotSpot& h : w.hot_spots) {
    const bool top = h.corner == Corner::kTopLeft || h.corner == Corner::kTopRight;
    const bool left = h.corner == Corner::kTopLeft || h.corner == Corner::kBottomLeft;
    const int spot_row = top ? w.outer.top : w.outer.bottom;
    const int first = left ? w.outer.left + h.offset : w.outer.right - h.offset;
    if (row == spot_row && col >= first && col < first + h.width) return h.code;
  }
  return 0;
}

int Window::HotSpotUnderMouse() const { return HotSpotAt(MouseCol(), MouseRow()); }

int Window::BarValueAt(Edge edge, int col, int row) const {
  const Impl& w = *impl_;
  const Impl::Bar& bar = w.BarOn(edge);
  if (!bar.present) return 0;
  const BarCells cells = CellsOf(w.outer, edge, bar.inset);
  const int track = cells.TrackLength();
  // A position on an arrow or beyond it counts as the nearest track cell.
  const int offset = std::clamp((edge == Edge::kRight ? row : col) - cells.first - 1, 0, std::max(0, track - 1));
  if (track <= 1) return bar.min;
  // Rounded up, so that each track cell gives a value whose slider stands there.
  const long span = static_cast<long>(bar.max - bar.min);
  // On 26 track cells with values 0 to 124, offset 12 gives (1488 + 24) / 25 = 60, and
  // SliderOffset turns 60 back into 12. Rounded down it would be 59, which stands at 11.
  return bar.min + static_cast<int>((offset * span + (track - 2)) / (track - 1));
}

int Window::BarValueUnderMouse(Edge edge) const { return BarValueAt(edge, MouseCol(), MouseRow()); }

Rect Window::Inner() const { return impl_->inner; }
Rect Window::Outer() const { return impl_->outer; }
const ColourSet& Window::Colours() const { return impl_->colours; }
Attr Window::ColourOf(int pair) const { return impl_->Colour(pair); }

}  // namespace ui
