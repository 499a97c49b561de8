// "Browse database": the browse window over the whole screen, the engine
// on the artist index, and what each of the screen's commands does.
//
// Window rows: 1 the column header line, 2 the separator line, 3-22 the
// twenty list rows, 23 empty. The lines are 202 characters wide; the 78
// that show start at the horizontal offset + 1 (0 … 124), which the bar on
// the bottom frame edge shows and sets.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "browse/browse.h"
#include "help/help.h"
#include "platform/pause.h"
#include "print/print.h"
#include "records/records.h"
#include "tapedb/reporter.h"
#include "tapedb/tapedb.h"
#include "ui/ui.h"

namespace browse {
namespace {

constexpr ui::Rect kBrowseArea = {2, 2, 79, 24};
constexpr unsigned kWindowOptions =
    ui::window_option::kFramed | ui::window_option::kExplode | ui::window_option::kCurrent;
constexpr int kStartRow = 3;
constexpr int kListRows = 20;
constexpr int kVisibleCols = kBrowseArea.right - kBrowseArea.left + 1;
constexpr std::uint16_t kHelpTopic = help::topic::kBrowseScreen;
constexpr std::uint32_t kMessagePause = platform::PauseStepsPerSecond;  // about a second

// Hot spots on the top frame over the key names of the right header,
// counted leftwards from the top-right corner.
struct HotSpot {
  int offset, width, code;
};
constexpr int kF1Spot = 8, kF2Spot = 9, kF3Spot = 10, kF4Spot = 11, kF5Spot = 12;
constexpr HotSpot kHotSpots[] = {
    {59, 4, kF1Spot}, {50, 4, kF2Spot}, {39, 4, kF3Spot}, {28, 4, kF4Spot}, {18, 4, kF5Spot}, {10, 5, ui::kHotSpotQuit},
};

// The commands the screen adds to the key table each time it opens, one
// key at a time in this order.
struct AddedKey {
  BrowseCommand command;
  std::uint16_t key;
  std::string_view failure;
};
constexpr AddedKey kAddedKeys[] = {
    {BKUser0, ui::key::kF2, "Unable to add BrowseCommand BKUser0"},
    {BKUser0, ui::key::kDel, "Unable to add BrowseCommand BKUser0"},
    {BKUser1, ui::key::kF3, "Unable to add BrowseCommand BKUser1"},
    {BKUser2, ui::key::kF4, "Unable to add BrowseCommand BKUser2"},
    {BKUser3, ui::key::kF5, "Unable to add BrowseCommand BKUser3"},
    {BKUser3, ui::key::kIns, "Unable to add BrowseCommand BKUser3"},
    {BKredraw, ui::key::kF7, "Unable to add BrowseCommand BKredraw"},
    {BKrowBegin, ui::key::kCtrlLeft, "Unable to add BrowseCommand BKrowBegin"},
    {BKrowBegin, ui::key::kF9, "Unable to add BrowseCommand BKrowBegin"},
    {BKrowEnd, ui::key::kCtrlRight, "Unable to add BrowseCommand BKrowEnd"},
    {BKrowEnd, ui::key::kF10, "Unable to add BrowseCommand BKrowEnd"},
};

// What a click on each function-key spot asks the engine to do next.
struct SpotCommand {
  int code;
  BrowseCommand command;
};
constexpr SpotCommand kSpotCommands[] = {
    {kF1Spot, BKhelp}, {kF2Spot, BKUser0}, {kF3Spot, BKUser1}, {kF4Spot, BKUser2}, {kF5Spot, BKUser3},
};

void AddCommands() {
  for (const AddedKey& k : kAddedKeys) {
    if (!AddBrowseCommand(k.command, 1, k.key)) {
      ui::WriteLine(k.failure);
      tapedb::EndProgram(0);
    }
  }
}

void ReportNotDeleted(const isam::IsamStatusRecord& status) {
  if (status.Error != 0) return records::ReportStoreFailure(status);
  // Refused with no engine error: the tape was no longer in use.
  ui::WriteLine("Unable to delete record");
  ui::Refresh();
  platform::Pause(kMessagePause);
}

void SetUpEngine() {
  BrowserSettings& s = BrowseSettings;
  s.Help = [](std::uint8_t kind, isam::Fileblock fb, std::uint16_t topic) { help::ShowHelp(kind, fb, topic); };
  s.HelpTopic = kHelpTopic;
  s.MouseSupport = ui::MousePresent();
  // The screen looks at a click outside the list itself.
  s.OutsideClick = [](int, int, BrowseCommand& command) { command = BKUser4; };
  s.EdgeStep = 1;
  s.RangeEndChecks = true;
}

class BrowseScreen {
 public:
  BrowseScreen(tapedb::TapeRecord& current_tape, bool charset) : current_(current_tape), charset_(charset) {}
  void Run();

 private:
  void OpenWindow();
  void FetchRange();
  std::uint16_t CallEngine();
  void ShowRow(const BrowseRow& row, int place, int start_row, bool highlighted, std::int16_t& offset);
  void Act();
  void Delete();
  void Update();
  void Click();
  void ScrollTo(int offset);
  void Leave();

  tapedb::TapeRecord& current_;
  bool charset_;
  ui::Window window_;
  tapedb::TapeRecord record_{};
  std::string low_, high_;
  std::string key_ = std::string(1, '\0');  // below every key: the first tape starts the list
  std::int32_t ref_nr_ = 0;
  std::int16_t selected_ = 0;
  std::int16_t offset_ = 0;
  BrowseCommand command_ = BKnone;
  bool done_ = false;
};

void BrowseScreen::Run() {
  SetUpEngine();
  OpenWindow();
  AddCommands();
  const ui::Attr attr_before = ui::TextAttr();
  // Messages written inside the window take its colours.
  ui::SetTextAttr(window_.ColourOf(ui::pair::kText));
  while (!done_) {
    FetchRange();
    const std::uint16_t result = CallEngine();
    if (result != BrowseDone) {
      // Nothing to show, or the engine failed: back to the menu rather than
      // asking the engine the same again; a failure says why first.
      if (result == BrowseEngineError) records::ReportStoreFailure(isam::IsamStatus);
      break;
    }
    current_ = record_;
    Act();
  }
  ui::SetTextAttr(attr_before);
  window_.Erase();
}

void BrowseScreen::OpenWindow() {
  const std::uint16_t status = window_.Init(kBrowseArea, ui::CommonColours(), kWindowOptions);
  if (status != 0) ui::FailScreenInit("Init error: ", status);
  window_.SetExplodeDelay(ui::kExplodeDelay);
  window_.AddHeader(" Sondrix Browser ", ui::HeaderPos::kTopLeft);
  window_.AddHeader("<F1>Help <F2>Delete <F3>Update <F4>Print <F5>Add <Esc>Quit ", ui::HeaderPos::kTopRight);
  for (const HotSpot& h : kHotSpots) window_.AddHotSpot(ui::Corner::kTopRight, h.offset, h.width, h.code);
  window_.AddScrollBar(ui::Edge::kBottom, 2, 0, MaxTapeRowOffset);
  window_.SetSlider(ui::Edge::kBottom, 0);
  window_.Draw();
}

// The range is the whole artist index, fetched afresh: adding and deleting
// move its ends.
void BrowseScreen::FetchRange() {
  const isam::Fileblock fb = tapedb::TapeFileblock;
  std::int32_t ref_nr = 0;
  isam::ClearKey(fb, tapedb::ArtistKey);
  isam::NextKey(fb, tapedb::ArtistKey, ref_nr, low_);
  isam::ClearKey(fb, tapedb::ArtistKey);
  isam::PrevKey(fb, tapedb::ArtistKey, ref_nr, high_);
}

std::uint16_t BrowseScreen::CallEngine() {
  std::uint16_t rec_len = tapedb::TapeRecordLength;
  const ShowRowProc show = [this](const BrowseRow& row, int, int place, int start_row, bool highlighted,
                                  std::int16_t& offset) { ShowRow(row, place, start_row, highlighted, offset); };
  return Browse(tapedb::TapeFileblock, tapedb::ArtistKey, low_, high_, kStartRow, kListRows, selected_, offset_,
                &record_, rec_len, ref_nr_, key_, command_, BuildTapeRow, show);
}

void BrowseScreen::ShowRow(const BrowseRow& row, int place, int start_row, bool highlighted, std::int16_t& offset) {
  const ui::Attr normal = window_.ColourOf(ui::pair::kText);
  ui::SetTextAttr(normal);
  offset = std::clamp<std::int16_t>(offset, 0, MaxTapeRowOffset);
  window_.SetSlider(ui::Edge::kBottom, offset);
  const auto from = static_cast<std::size_t>(offset);
  window_.Write(1, 1, std::string_view(TapeHeaderLine()).substr(from, kVisibleCols), normal);
  window_.Write(1, 2, std::string_view(TapeSeparatorLine()).substr(from, kVisibleCols), normal);
  std::string text = row.Text.size() > from ? row.Text.substr(from, kVisibleCols) : std::string();
  text.resize(kVisibleCols, ' ');
  window_.Write(1, start_row + place - 1, text, highlighted ? window_.ColourOf(ui::pair::kSelected) : normal);
}

void BrowseScreen::Act() {
  const BrowseCommand command = command_;
  command_ = BKnone;
  switch (command) {
    case BKquit: Leave(); break;
    case BKUser0: Delete(); break;
    case BKselect:
    case BKUser1: Update(); break;
    case BKUser2:
      print::PrintLabel(current_, charset_, config::PrinterSetup);
      window_.Redraw();
      break;
    case BKUser3:
      records::AddNewTape(current_);
      window_.Redraw();  // as after an update
      window_.Clear();
      command_ = BKredraw;
      break;
    case BKUser4: Click(); break;
    default: break;
  }
}

// A delete that fails says why for a moment; the tape and its keys are
// all still there.
void BrowseScreen::Delete() {
  isam::ClearIsamStatus();
  if (!tapedb::DeleteTape(current_, ref_nr_)) ReportNotDeleted(isam::IsamStatus);
  window_.Clear();
  if (isam::UsedRecCount(tapedb::TapeFileblock) <= 0) done_ = true;
  command_ = BKredraw;
}

// The tape is changed in the entry form on the current tape; a change that
// cannot be stored says why, the database as it was.
void BrowseScreen::Update() {
  const tapedb::TapeRecord old_tape = current_;
  const bool cancelled = records::RunTapeForm(current_) == ui::EntryOutcome::kQuit;
  // The form writes its hints on the bottom row, over this window's frame.
  window_.Redraw();
  if (cancelled) return;
  isam::ClearIsamStatus();
  records::ReportIfNotUpdated(tapedb::UpdateTape(current_, old_tape, ref_nr_), current_);
}

// A click outside the list: the horizontal bar, a hot spot, or nothing.
void BrowseScreen::Click() {
  const int spot = window_.HotSpotUnderMouse();
  switch (spot) {
    case ui::kBarTrack: ScrollTo(window_.BarValueUnderMouse(ui::Edge::kBottom)); return;
    case ui::kBarLeftArrow: ScrollTo(offset_ - 1); return;
    case ui::kBarRightArrow: ScrollTo(offset_ + 1); return;
    case ui::kHotSpotQuit: Leave(); return;
    default: break;
  }
  for (const SpotCommand& s : kSpotCommands) {
    if (s.code == spot) command_ = s.command;
  }
}

// The menu's "Print label" prints the current tape: it is the tape left
// highlighted, not the record the engine read last for the page.
void BrowseScreen::Leave() {
  done_ = true;
  tapedb::TapeRecord highlighted;
  isam::GetRec(tapedb::TapeFileblock, ref_nr_, &highlighted);
  if (isam::IsamStatus.Ok) current_ = highlighted;
}

void BrowseScreen::ScrollTo(int offset) {
  offset_ = static_cast<std::int16_t>(offset);
  window_.SetSlider(ui::Edge::kBottom, std::clamp<int>(offset, 0, MaxTapeRowOffset));
}

}  // namespace

void BrowseTapes(tapedb::TapeRecord& current_tape, bool charset) {
  ui::ClearWindow();
  BrowseScreen screen(current_tape, charset);
  screen.Run();
}

}  // namespace browse
