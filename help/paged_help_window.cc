#include "help/paged_help_window.h"

#include <algorithm>

#include "ui/commands.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace help {
namespace {

constexpr std::string_view kIndexHeader = " Help Index ";
constexpr std::string_view kTopicFooter = " <F1>Index  <Esc>Quit ";
constexpr std::string_view kPagingHeader = " PgUp/PgDn for more ";
// Hot spots of the topic view, counted from the bottom-left corner.
struct FooterSpot {
  int offset;
  int width;
  int code;
};
// Each offset is one more than the text's index in kTopicFooter: "<F1>" starts at index 1 and has
// offset 2, "<Esc>" starts at index 12 and has offset 13. Change the footer text and these
// together.
constexpr FooterSpot kFooterSpots[] = {
    {2, 4, ui::kHotSpotHelp},   // "<F1>"
    {13, 5, ui::kHotSpotQuit},  // "<Esc>"
};
constexpr std::size_t kTitleWidth = kHelpNameWidth + 2;
// The scroll bar's arrows sit next to the corners of the right edge.
constexpr int kBarInset = 1;
// Pages start one row down and one column in from the inner area's corner.
constexpr int kTextRow = 2;
constexpr int kTextCol = 2;

std::string TopicTitle(std::string_view name) { return " " + std::string(name.substr(0, kTitleWidth - 2)) + " "; }

// " PgUp/PgDn for more " with "PgUp" blanked when there is no earlier page,
// "PgDn" when there is no later one, and "/" unless there are both.
std::string PagingHeader(bool earlier, bool later) {
  // The positions are those of kPagingHeader: "PgUp" at 1 to 4, "/" at 5, "PgDn" at 6 to 9.
  // Blanking instead of cutting keeps the length the same on every page.
  std::string header(kPagingHeader);
  if (!earlier) header.replace(1, 4, 4, ' ');
  if (!later) header.replace(6, 4, 4, ' ');
  if (!(earlier && later)) header[5] = ' ';
  return header;
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string line(text.substr(0, width));
  line.resize(width, ' ');
  return line;
}

}  // namespace

std::uint16_t PagedHelpWindow::Init(ui::Rect inner, const ui::ColourSet& colours, unsigned window_options,
                                    std::span<const HelpTopic> topics) {
  // Only a view is kept, so the topic array must outlive the window.
  topics_ = topics;
  return frame_.Init(inner, colours, window_options);
}

ui::Command PagedHelpWindow::Process(std::uint16_t topic) {
  if (index_shown_ || !topic_open_ || topic_.number != topic) OpenTopic(topic);
  for (;;) {
    const ui::Command command = Command(ui::HelpCommands().ReadCommand().command);
    if (command != ui::cmd::kNone) return command;
  }
}

void PagedHelpWindow::OpenTopic(std::uint16_t number) {
  const auto found =
      std::find_if(topics_.begin(), topics_.end(), [number](const HelpTopic& t) { return t.number == number; });
  // A topic without pages counts as missing, so an open topic has at least one page and page_ is a
  // valid index.
  if (found != topics_.end() && !found->pages.empty()) {
    topic_ = *found;
  } else {
    // Asked for a topic that is not there: say so on a page of its own
    // rather than close at once, so that the index can still be reached.
    missing_page_ = "There is no help topic " + std::to_string(number) +
                    ".\n\nPress F1 for the index of all help topics,\nor Esc to go back.";
    // topic_ now refers to members of this object, so the text must be assigned before the view of
    // it is taken. The requested number is kept too, so asking again for the same missing topic
    // does not ring the bell again.
    missing_pages_[0] = missing_page_;
    topic_ = {number, "Help", missing_pages_};
    ui::Bell();
  }
  topic_open_ = true;
  page_ = 0;
  ShowTopicView();
}

void PagedHelpWindow::ShowTopicView() {
  index_shown_ = false;
  frame_.ClearHeaders();
  frame_.ClearHotSpots();
  frame_.AddHeader(TopicTitle(topic_.name), ui::HeaderPos::kTopCentre);
  frame_.AddHeader(kTopicFooter, ui::HeaderPos::kBottomLeft);
  for (const FooterSpot& spot : kFooterSpots)
    frame_.AddHotSpot(ui::Corner::kBottomLeft, spot.offset, spot.width, spot.code);
  frame_.AddHeader(PagingHeader(page_ > 0, page_ + 1 < PageCount()), ui::HeaderPos::kBottomRight);
  frame_.AddScrollBar(ui::Edge::kRight, kBarInset, 0, PageCount() - 1);
  frame_.SetSlider(ui::Edge::kRight, page_);
  frame_.Redraw();
  frame_.Clear();
  const ui::Attr text = frame_.ColourOf(ui::pair::kText);
  int row = kTextRow;
  for (std::string_view line : PageLines(topic_.pages[static_cast<std::size_t>(page_)])) {
    frame_.Write(kTextCol, row++, line, text);
  }
  ui::Refresh();
}

void PagedHelpWindow::ShowIndexView() {
  index_shown_ = true;
  const auto current =
      std::find_if(topics_.begin(), topics_.end(), [this](const HelpTopic& t) { return t.number == topic_.number; });
  highlight_ = current != topics_.end() ? static_cast<int>(current - topics_.begin()) : 0;
  frame_.ClearHeaders();
  frame_.ClearHotSpots();
  frame_.AddHeader(kIndexHeader, ui::HeaderPos::kTopCentre);
  frame_.AddScrollBar(ui::Edge::kRight, kBarInset, 0, LastItem());
  frame_.Redraw();
  frame_.Clear();
  MoveHighlight(highlight_);
}

ui::Command PagedHelpWindow::Command(ui::Command command) {
  const int here = index_shown_ ? highlight_ : page_;
  const int page_step = index_shown_ ? IndexRows() : 1;
  switch (command) {
    case ui::cmd::kQuit: return ui::cmd::kQuit;
    case ui::cmd::kSelect: return index_shown_ ? Choose(highlight_) : ui::cmd::kNone;
    case ui::cmd::kHelp:
      if (!index_shown_) ShowIndexView();
      break;
    case ui::cmd::kUp: MoveTo(here - 1); break;
    case ui::cmd::kDown: MoveTo(here + 1); break;
    case ui::cmd::kPageUp: MoveTo(here - page_step); break;
    case ui::cmd::kPageDown: MoveTo(here + page_step); break;
    case ui::cmd::kHome:
    case ui::cmd::kFirst: MoveTo(0); break;
    case ui::cmd::kEnd:
    case ui::cmd::kLast: MoveTo(index_shown_ ? LastItem() : PageCount() - 1); break;
    case ui::cmd::kClick: return Click();
    default: break;
  }
  return ui::cmd::kNone;
}

// Clicks on the scroll bar and inside the window are the window's own;
// a click anywhere else goes back to the caller.
ui::Command PagedHelpWindow::Click() {
  const int here = index_shown_ ? highlight_ : page_;
  switch (frame_.HotSpotUnderMouse()) {
    case ui::kBarUpArrow: MoveTo(here - 1); return ui::cmd::kNone;
    case ui::kBarDownArrow: MoveTo(here + 1); return ui::cmd::kNone;
    case ui::kBarTrack: MoveTo(frame_.BarValueUnderMouse(ui::Edge::kRight)); return ui::cmd::kNone;
    default: break;
  }
  const ui::Rect inner = frame_.Inner();
  if (!inner.Contains(ui::MouseCol(), ui::MouseRow())) return ui::cmd::kClick;
  const int item = first_shown_ + ui::MouseRow() - inner.top;
  if (index_shown_ && item <= LastItem()) return Choose(item);
  return ui::cmd::kNone;
}

ui::Command PagedHelpWindow::Choose(int item) {
  chosen_ = topics_[static_cast<std::size_t>(item)].number;
  return ui::cmd::kSelect;
}

void PagedHelpWindow::MoveTo(int position) {
  if (index_shown_) {
    MoveHighlight(std::clamp(position, 0, LastItem()));
  } else {
    TurnPage(std::clamp(position, 0, PageCount() - 1));
  }
}

void PagedHelpWindow::TurnPage(int page) {
  if (page == page_) return;
  page_ = page;
  ShowTopicView();
}

void PagedHelpWindow::MoveHighlight(int item) {
  highlight_ = item;
  // Scrolls no further than needed to keep the highlight visible. With 18 rows and first_shown_ at
  // 0, moving to item 20 gives 3, which puts it on the last row; moving on to item 2 gives 2,
  // which puts it on the first.
  first_shown_ = std::clamp(first_shown_, highlight_ - IndexRows() + 1, highlight_);
  const ui::Attr text = frame_.ColourOf(ui::pair::kText);
  const ui::Attr selected = frame_.ColourOf(ui::pair::kSelected);
  const std::size_t width = static_cast<std::size_t>(frame_.Inner().Width() - 2);
  // Every row is rewritten at full width, blank ones included, because the window is not cleared
  // between moves and old names or highlight would otherwise remain.
  for (int row = 1; row <= IndexRows(); ++row) {
    const int shown = first_shown_ + row - 1;
    const std::string_view name = shown <= LastItem() ? topics_[static_cast<std::size_t>(shown)].name : "";
    frame_.Write(2, row, Padded(name.empty() ? "" : " " + std::string(name), width),
                 shown == highlight_ ? selected : text);
  }
  frame_.SetSlider(ui::Edge::kRight, highlight_);
  ui::Refresh();
}

}  // namespace help
