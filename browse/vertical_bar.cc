// The vertical scroll bar and the mouse clicks. The bar stands in one
// screen column from the row above the page: the up arrow, a track as tall
// as the page, the down arrow. The slider tells roughly where in the range
// the highlighted key lies, from the approximate key positions of the index.
#include <algorithm>
#include <string>

#include "browse/browse_engine.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace browse::detail {
namespace {

void PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  const char c = static_cast<char>(ch);
  ui::WriteAt(col, row, std::string_view(&c, 1), attr);
}

}  // namespace

MouseHidden::MouseHidden(bool hide) : restore_(hide && ui::MouseShown()) {
  if (restore_) ui::HideMouse();
}

MouseHidden::~MouseHidden() {
  if (restore_) ui::ShowMouse();
}

bool BrowseEngine::BarShown() const { return settings_.MouseSupport && settings_.Bar.On; }

void BrowseEngine::PlaceBar() {
  const int s = call_.start_row;
  bar_.up_row = s == 1 ? s : s - 1;
  bar_.first_track = bar_.up_row + 1;
  bar_.down_row = bar_.first_track + rows_;
  bar_.last_track = bar_.down_row - 1 - (s == 1 ? 1 : 0);
  slider_row_ = 0;
}

void BrowseEngine::DrawBar() {
  const VerticalScrollBar& bar = settings_.Bar;
  PutCell(bar.Column, bar_.up_row, bar.UpArrow, bar.Attr);
  for (int row = bar_.first_track; row < bar_.down_row; ++row) PutCell(bar.Column, row, bar.Track, bar.Attr);
  PutCell(bar.Column, bar_.down_row, bar.DownArrow, bar.Attr);
}

// Where the range's ends lie on the position scale.
void BrowseEngine::FindSliderRange() {
  const std::uint16_t scale = settings_.PositionScale;
  low_pos_ = 0;
  if (!call_.low.empty()) isam::ApproxKeyPos(call_.fb, call_.index, low_pos_, scale, call_.low, 0);
  high_pos_ = scale;
  if (call_.high != "\xFF") {
    isam::ApproxKeyPos(call_.fb, call_.index, high_pos_, scale, call_.high, AboveEveryRecord);
  }
}

int BrowseEngine::SliderRow() {
  const std::uint16_t scale = settings_.PositionScale;
  std::uint16_t p = 0;
  isam::ApproxKeyPos(call_.fb, call_.index, p, scale, page_[cur_row_].Key, page_[cur_row_].RefNr);
  std::int64_t offset = 0;
  if (settings_.SliderRelative) {
    if (!settings_.RangeEndChecks) FindSliderRange();
    const std::int64_t span = std::int64_t{high_pos_} - low_pos_;
    if (span != 0) offset = (std::int64_t{p} - low_pos_) * rows_ / span;
  } else if (scale != 0) {
    offset = std::int64_t{p} * rows_ / scale;
  }
  return static_cast<int>(std::clamp<std::int64_t>(bar_.first_track + offset, bar_.first_track, bar_.last_track));
}

void BrowseEngine::MoveSlider(int row) {
  if (row == slider_row_) return;
  const MouseHidden hidden(true);
  const VerticalScrollBar& bar = settings_.Bar;
  if (slider_row_ != 0) PutCell(bar.Column, slider_row_, bar.Track, bar.Attr);
  PutCell(bar.Column, row, bar.Slider, bar.Attr);
  slider_row_ = row;
}

void BrowseEngine::UpdateSlider() {
  if (BarShown()) MoveSlider(SliderRow());
}

// The command a left click gives, and the row it chose, if any.
std::optional<int> BrowseEngine::EvaluateClick(BrowseCommand& command) {
  settings_.RedrawFromTop = false;
  command = BKnone;
  const int col = ui::MouseCol();
  const int row = ui::MouseRow();
  if (BarShown() && col == settings_.Bar.Column) {
    BarClick(col, row, command);
    return std::nullopt;
  }
  const int place = row - call_.start_row;
  if (place >= 1 && place <= rows_ && col >= settings_.RowClickFirstCol && col <= settings_.RowClickLastCol) {
    if (place == cur_row_) {
      command = BKselect;
    } else if (page_[place].RefNr != 0) {
      command = BKrefresh;
      return place;
    }
    return std::nullopt;
  }
  if (settings_.OutsideClick) settings_.OutsideClick(col, row, command);
  return std::nullopt;
}

void BrowseEngine::BarClick(int col, int row, BrowseCommand& command) {
  if (row == bar_.up_row) {
    command = settings_.ArrowsPage ? BKpageUp : BKup;
  } else if (row == bar_.down_row) {
    command = settings_.ArrowsPage ? BKpageDown : BKdown;
  } else if (row >= bar_.first_track && row <= bar_.last_track) {
    SliderClick(row, command);
  } else if (settings_.OutsideClick) {
    settings_.OutsideClick(col, row, command);
  }
}

// The slider jumps to the row clicked; the ends of the track are the ends
// of the range, the rows between them keys found at that position.
void BrowseEngine::SliderClick(int row, BrowseCommand& command) {
  MoveSlider(row);
  if (row == bar_.first_track) {
    command = BKfirst;
    return;
  }
  if (row == bar_.last_track) {
    command = BKlast;
    return;
  }
  const std::uint16_t scale = settings_.PositionScale;
  const std::int64_t offset = row - bar_.first_track;
  std::int64_t position = 0;
  if (settings_.SliderRelative) {
    if (!settings_.RangeEndChecks) FindSliderRange();
    position = offset * (std::int64_t{high_pos_} - low_pos_) / rows_ + low_pos_;
  } else {
    position = offset * scale / rows_;
  }
  BrowseRow found;
  isam::ApproxKeyAt(call_.fb, call_.index, static_cast<std::uint16_t>(std::clamp<std::int64_t>(position, 0, scale)),
                    scale, found.Key, found.RefNr);
  if (!isam::IsamStatus.Ok) return;
  call_.key = found.Key;
  call_.ref_nr = found.RefNr;
  KeepKeyInRange();
  settings_.RedrawFromTop = true;
  command = BKredraw;
}

}  // namespace browse::detail
