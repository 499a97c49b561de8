// Browse: entry and exit, the main loop and the commands.
#include <algorithm>

#include "browse/browse_engine.h"
#include "ui/keyboard.h"

namespace browse {

BrowserSettings BrowseSettings;

std::uint16_t Browse(isam::Fileblock fb, int index, std::string_view low, std::string_view high, int start_row,
                     int rows, std::int16_t& selected_row, std::int16_t& offset, void* rec, std::uint16_t& rec_len,
                     std::int32_t& ref_nr, std::string& key, BrowseCommand& command, const BuildRowProc& build_row,
                     const ShowRowProc& show_row) {
  detail::BrowseCall call{fb,
                          index,
                          std::string(low.substr(0, isam::MaxKeyLen)),
                          std::string(high.substr(0, isam::MaxKeyLen)),
                          start_row,
                          rows,
                          selected_row,
                          offset,
                          rec,
                          rec_len,
                          ref_nr,
                          key,
                          command,
                          build_row,
                          show_row};
  detail::BrowseEngine engine(call);
  return engine.Run();
}

namespace detail {
namespace {

constexpr std::int16_t RowEndOffset = 32767;  // the showing routine clamps it
constexpr int OffsetWrap = 32000;

// The record's DeletedLink: 0 while it is in use.
std::int32_t DeletedLinkOf(const void* rec) {
  const auto* b = static_cast<const std::uint8_t*>(rec);
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                   std::uint32_t{b[3]} << 24);
}

std::optional<std::uint16_t> Ended(std::uint16_t result) {
  if (result != BrowseDone) return result;
  return std::nullopt;
}

}  // namespace

BrowseEngine::BrowseEngine(BrowseCall& call) : call_(call), settings_(BrowseSettings) {}

std::uint16_t BrowseEngine::Run() {
  std::uint16_t result = Enter();
  if (result == BrowseDone) result = MainLoop();
  Leave();
  return result;
}

std::uint16_t BrowseEngine::Enter() {
  saved_attr_ = ui::TextAttr();
  saved_cursor_ = ui::CurrentCursorShape();
  mouse_was_shown_ = ui::MouseShown();
  ui::SetCursorShape(ui::CursorShape::kHidden);
  rows_ = std::clamp(call_.rows, MinBrowseRows, MaxBrowseRows);
  if (BarShown()) {
    PlaceBar();
    ui::HideMouse();
    DrawBar();
  }
  isam::SeqSearchEnabled(call_.fb, call_.index, seq_search_was_on_);
  if (!isam::IsamStatus.Ok) return BrowseEngineError;
  isam::EnableSeqSearch(call_.fb, call_.index);
  if (!isam::IsamStatus.Ok) return BrowseEngineError;
  seq_search_set_ = true;

  if (call_.selected_row < 0 || call_.selected_row > rows_) call_.selected_row = 0;
  if (!InRange(call_.key)) {
    KeepKeyInRange();
    call_.selected_row = 0;
  }
  edge_step_ = settings_.EdgeStep >= 1 && settings_.EdgeStep <= rows_ ? settings_.EdgeStep : rows_ / 2;
  if (settings_.RangeEndChecks) {
    if (const std::uint16_t r = FindRangeEnds()) return r;
    if (BarShown()) FindSliderRange();
  }
  if (const std::uint16_t r = FirstPage()) return r;
  if (BarShown()) {
    UpdateSlider();
    ui::ShowMouse();
  }
  ShowRow(cur_row_, false);
  return BrowseDone;
}

// A key outside the range is replaced by the end it lies beyond, with a
// record number that puts it before all entries of the low key or after
// all of the high key: the one it came with belongs to another key.
void BrowseEngine::KeepKeyInRange() {
  if (InRange(call_.key)) return;
  if (std::string_view(call_.key) < std::string_view(call_.low)) {
    call_.key = call_.low;
    call_.ref_nr = 0;
  } else {
    call_.key = call_.high;
    call_.ref_nr = AboveEveryRecord;
  }
}

// FirstRef and LastRef: the record numbers of the range's first and last keys.
std::uint16_t BrowseEngine::FindRangeEnds() {
  BrowseRow end;
  KeyStep step = FirstOfRange(end);
  if (step == KeyStep::Fault) return BrowseEngineError;
  if (step == KeyStep::None) return BrowseRangeEmpty;
  first_ref_ = end.RefNr;
  step = LastOfRange(end);
  if (step == KeyStep::Fault) return BrowseEngineError;
  if (step == KeyStep::None) return BrowseRangeEmpty;
  last_ref_ = end.RefNr;
  return BrowseDone;
}

std::uint16_t BrowseEngine::FirstPage() {
  if (call_.selected_row == 0) {
    cur_row_ = 1;
    return RefreshPage(false);
  }
  cur_row_ = call_.selected_row;
  return RebuildAround(cur_row_);
}

std::uint16_t BrowseEngine::MainLoop() {
  BrowseCommand& command = call_.command;
  for (;;) {
    call_.selected_row = static_cast<std::int16_t>(cur_row_);
    if (command == BKmouse) {
      if (const std::optional<int> chosen = EvaluateClick(command)) {
        ShowRow(cur_row_, false);
        cur_row_ = *chosen;
      }
    }
    if (command == BKrowEnd || command == BKrowBegin) {
      call_.offset = command == BKrowEnd ? RowEndOffset : 0;
      TakeCurrentRow();
      command = BKredraw;
    }
    if (const std::optional<std::uint16_t> result = ApplyCommand(command)) return *result;
    if (command == BKredraw) {
      if (const std::uint16_t r = Redraw()) return r;
      command = BKnone;
      continue;
    }
    ShowRow(cur_row_, true);
    UpdateSlider();
    std::uint16_t last_key = 0;
    command = GetBrowseCommand(
        BrowserKeys(), [this] { return ReadKey(); }, last_key);
  }
}

// A command's effect; a result when it ends Browse.
std::optional<std::uint16_t> BrowseEngine::ApplyCommand(BrowseCommand& command) {
  switch (command) {
    case BKfirst: return ToFirst();
    case BKlast: return ToLast();
    case BKpageUp: return PageUp();
    case BKpageDown: return PageDown();
    case BKup: return Up();
    case BKdown: return Down();
    case BKleft:
      if (call_.offset > 0) {
        --call_.offset;
        ShowPage();
      }
      return std::nullopt;
    case BKright:
      call_.offset = static_cast<std::int16_t>((call_.offset + 1) % OffsetWrap);
      ShowPage();
      return std::nullopt;
    case BKrefresh: TakeCurrentRow(); return Ended(RefreshPage(true));
    case BKhelp:
      if (settings_.Help) settings_.Help(BrowseHelpKind, call_.fb, settings_.HelpTopic);
      return std::nullopt;
    case BKquit: TakeCurrentRow(); return BrowseDone;
    case BKselect:
    case BKUser0:
    case BKUser1:
    case BKUser2:
    case BKUser3:
    case BKUser4:
    case BKUser5:
    case BKUser6:
    case BKUser7:
    case BKUser8:
    case BKUser9: return Choose();
    // Carried out by the main loop before it comes here, or nothing to do.
    case BKnone:
    case BKchar:
    case BKredraw:
    case BKmouse:
    case BKrowEnd:
    case BKrowBegin: break;
  }
  // Any other byte a key table holds does nothing.
  return std::nullopt;
}

bool BrowseEngine::AtFirst() const { return settings_.RangeEndChecks && page_[1].RefNr == first_ref_; }

bool BrowseEngine::AtLast() const {
  const int used = UsedRows();
  return settings_.RangeEndChecks && used > 0 && page_[used].RefNr == last_ref_;
}

// The highlight alone moves to another row of the page.
void BrowseEngine::MoveHighlight(int place) {
  ShowRow(cur_row_, false);
  cur_row_ = place;
}

std::optional<std::uint16_t> BrowseEngine::ShowBuiltPage() {
  if (const std::uint16_t r = BuildPageRows()) return r;
  ShowPage();
  return std::nullopt;
}

std::optional<std::uint16_t> BrowseEngine::ToFirst() {
  if (AtFirst()) {
    MoveHighlight(1);
    return std::nullopt;
  }
  cur_row_ = 1;
  ClearPage();
  if (const std::uint16_t r = FillFromFirst()) return r;
  return ShowBuiltPage();
}

std::optional<std::uint16_t> BrowseEngine::ToLast() {
  if (AtLast()) {
    MoveHighlight(UsedRows());
    return std::nullopt;
  }
  ClearPage();
  if (const std::uint16_t r = FillFromLast()) return r;
  // The last key ends the filled page; the highlight goes there.
  cur_row_ = std::max(1, UsedRows());
  return ShowBuiltPage();
}

std::optional<std::uint16_t> BrowseEngine::PageUp() {
  if (AtFirst()) {
    MoveHighlight(1);
    return std::nullopt;
  }
  int moved = 0;
  if (const std::uint16_t r = ScrollBack(rows_, moved)) return r;
  return ShowBuiltPage();
}

std::optional<std::uint16_t> BrowseEngine::PageDown() {
  if (AtLast()) {
    MoveHighlight(UsedRows());
    return std::nullopt;
  }
  int moved = 0;
  if (const std::uint16_t r = ScrollForward(rows_, moved)) return r;
  if (moved == 0) cur_row_ = std::max(1, UsedRows());
  return ShowBuiltPage();
}

std::optional<std::uint16_t> BrowseEngine::Up() {
  if (cur_row_ > 1) {
    MoveHighlight(cur_row_ - 1);
    return std::nullopt;
  }
  if (AtFirst()) return std::nullopt;
  int moved = 0;
  if (const std::uint16_t r = ScrollBack(edge_step_, moved)) return r;
  if (moved > 0) cur_row_ = moved;
  return ShowBuiltPage();
}

std::optional<std::uint16_t> BrowseEngine::Down() {
  if (cur_row_ < UsedRows()) {
    MoveHighlight(cur_row_ + 1);
    return std::nullopt;
  }
  if (AtLast()) return std::nullopt;
  int moved = 0;
  if (const std::uint16_t r = ScrollForward(edge_step_, moved)) return r;
  if (moved > 0) cur_row_ = UsedRows() + 1 - moved;
  return ShowBuiltPage();
}

// Select and the user commands hand the highlighted row back with its
// record, unless the record has gone or is busy: then the page is rebuilt
// and the user chooses again.
std::optional<std::uint16_t> BrowseEngine::Choose() {
  TakeCurrentRow();
  const std::int32_t ref_nr = page_[cur_row_].RefNr;
  // A busy row, or an empty one, has no record to hand back.
  if (ref_nr <= 0) return std::nullopt;
  isam::GetRec(call_.fb, ref_nr, call_.rec);
  if (!isam::IsamStatus.Ok && isam::IsamErrorClass() > 2) return BrowseEngineError;
  if (!isam::IsamStatus.Ok || DeletedLinkOf(call_.rec) != 0) return Ended(RefreshPage(true));
  return BrowseDone;
}

// After a slider click the page is filled from the key found there;
// otherwise it is rebuilt around the key variables at the highlight's row.
std::uint16_t BrowseEngine::Redraw() {
  if (settings_.RedrawFromTop) {
    settings_.RedrawFromTop = false;
    return RefreshPage(true);
  }
  return RebuildAround(cur_row_);
}

void BrowseEngine::Leave() {
  // The status of the last engine call stays for the caller to read.
  const isam::IsamStatusRecord seen = isam::IsamStatus;
  if (seq_search_set_ && !seq_search_was_on_) isam::DisableSeqSearch(call_.fb, call_.index);
  isam::IsamStatus = seen;
  isam::IsamStatus.Ok = seen.Error == 0;
  ui::SetCursorShape(saved_cursor_);
  ui::SetTextAttr(saved_attr_);
  if (mouse_was_shown_) {
    ui::ShowMouse();
  } else {
    ui::HideMouse();
  }
}

// Keys from the reader; a wheel notch is Up or Down, and mouse buttons
// count only with mouse support.
std::uint16_t BrowseEngine::ReadKey() {
  for (;;) {
    const std::uint16_t k = settings_.ReadKey ? settings_.ReadKey() : ui::ReadKey();
    if (k == ui::key::kWheelUp) return ui::key::kUp;
    if (k == ui::key::kWheelDown) return ui::key::kDown;
    if (ui::key::IsMouseButton(k) && !settings_.MouseSupport) continue;
    return k;
  }
}

}  // namespace detail
}  // namespace browse
