#include "ui/picklist.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "ui/item_column.h"
#include "ui/keyboard.h"
#include "ui/layers.h"
#include "ui/status.h"
#include "ui/window_impl.h"

namespace ui {
namespace {

// An item's text without the blanks around it, upper-cased, for matching.
std::string MatchText(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // A text of blanks alone becomes empty, which no typed character can match. Otherwise only the
  // outer blanks go: " Blue Sky " becomes "BLUE SKY".
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  std::string out(text.substr(first, last - first + 1));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct PickList::Impl {
  Window window;
  std::vector<std::string> texts;
  detail::ItemColumn column;
  std::uint16_t status = status::kOk;
  std::uint16_t help = 0;
  std::string typed;  // characters typed since the last move

  int Count() const { return static_cast<int>(texts.size()); }
  int Current() const { return column.Current(); }
  int Rows() const { return window.impl().inner.Height(); }

  // Callers pass indexes beyond the ends, such as -1 for Up on the first item. The slider
  // therefore takes the position read back from the column, not the index asked for.
  void SetCurrent(int index) {
    column.SetCurrent(index);
    window.SetSlider(Edge::kRight, Current());
  }

  std::uint16_t Build(int item_width);
  int ItemAt(int col, int row) const;
  bool Match(std::uint8_t ch);
  // What a click on the frame's scroll bar does; false when it was not on it.
  bool ScrollBarClick();
};

std::uint16_t PickList::Impl::Build(int item_width) {
  if (texts.empty()) return status::kBadItem;
  Window::Impl& w = window.impl();
  const int width = w.inner.Width();
  std::vector<std::string> shown;
  for (const std::string& text : texts) {
    // The line ends up exactly as wide as the inner area: at width 10, "Ok" becomes a blank, "Ok"
    // and seven blanks, and a longer text is cut.
    shown.push_back(" " + text);
    shown.back().resize(static_cast<std::size_t>(std::max(item_width + 1, width)), ' ');
    shown.back().resize(static_cast<std::size_t>(width));
  }
  // The column gets the window's height whatever the number of items, so a longer list scrolls
  // within it.
  return column.Build(w, shown, w.Y(w.inner.top), w.X(w.inner.left), w.inner.Height());
}

int PickList::Impl::ItemAt(int col, int row) const {
  const Rect& inner = window.impl().inner;
  if (!column.Built() || !inner.Contains(col, row)) return -1;
  // Top() is the first item in view: with Top() 10 and inner.top 5, a click on row 7 means item
  // 12. Rows below the last item give -1.
  const int index = column.Top() + row - inner.top;
  return index < Count() ? index : -1;
}

// Typed characters move to the first item that starts with them.
bool PickList::Impl::Match(std::uint8_t ch) {
  const char upper = static_cast<char>(std::toupper(ch));
  // Tries the longer prefix first, then the new character alone. With BETA and BRAVO, 'b' finds
  // BETA and 'r' then finds BRAVO by "BR"; another 'b' fails as "BRB" and starts over at BETA. The
  // search runs from the top, so repeating a letter does not step through its items.
  for (const std::string& attempt : {typed + upper, std::string(1, upper)}) {
    for (int i = 0; i < Count(); ++i) {
      if (MatchText(texts[static_cast<std::size_t>(i)]).starts_with(attempt)) {
        typed = attempt;
        SetCurrent(i);
        return true;
      }
    }
  }
  // The highlight stays where it was, and the next character starts a new prefix.
  typed.clear();
  return false;
}

bool PickList::Impl::ScrollBarClick() {
  switch (window.HotSpotUnderMouse()) {
    case kBarUpArrow: SetCurrent(Current() - 1); return true;
    case kBarDownArrow: SetCurrent(Current() + 1); return true;
    // The slider is set from item indexes, so the value read from the track is used as one.
    case kBarTrack: SetCurrent(window.BarValueUnderMouse(Edge::kRight)); return true;
    default: return false;
  }
}

PickList::PickList() : impl_(std::make_unique<Impl>()) {}
PickList::~PickList() = default;

std::uint16_t PickList::Init(Rect inner, const ColourSet& colours, unsigned window_options,
                             std::span<const std::string> items, int item_width) {
  Impl& p = *impl_;
  // The column must let go of the window before the window is set up anew.
  p.column.Release();
  p.texts.assign(items.begin(), items.end());
  p.status = p.window.Init(inner, colours, window_options & ~window_option::kCurrent);
  if (p.status == status::kOk) p.status = p.Build(item_width);
  // With the column released, Draw and Process return at once after a failed Init.
  if (p.status != status::kOk) p.column.Release();
  return p.status;
}

std::uint16_t PickList::Status() const { return impl_->status; }
Window& PickList::Frame() { return impl_->window; }
void PickList::SetChoice(int index) { impl_->SetCurrent(index); }
int PickList::Choice() const { return impl_->Current(); }
void PickList::SetHelpIndex(std::uint16_t help) { impl_->help = help; }

void PickList::Draw() {
  Impl& p = *impl_;
  if (!p.column.Built()) return;
  p.column.Post();
  // The slider is set before the window is drawn, since the highlight may have been moved on the
  // column since Init.
  p.window.SetSlider(Edge::kRight, p.Current());
  p.window.Draw();
}

Command PickList::Process() {
  Impl& p = *impl_;
  if (!p.column.Built()) return cmd::kError;
  Draw();
  CommandSet& commands = PickListCommands();
  for (;;) {
    const CommandSet::Read read = commands.ReadCommand();
    const int current = p.Current();
    if (read.command != cmd::kChar) p.typed.clear();
    switch (read.command) {
      case cmd::kUp: p.SetCurrent(current - 1); break;
      case cmd::kDown: p.SetCurrent(current + 1); break;
      case cmd::kPageUp: p.SetCurrent(current - p.Rows()); break;
      case cmd::kPageDown: p.SetCurrent(current + p.Rows()); break;
      case cmd::kHome:
      case cmd::kFirst: p.SetCurrent(0); break;
      case cmd::kEnd:
      case cmd::kLast: p.SetCurrent(p.Count() - 1); break;
      case cmd::kSelect:
      case cmd::kQuit: return read.command;
      case cmd::kHelp:
        if (!commands.CallHelp(this, p.help)) return cmd::kHelp;
        break;
      case cmd::kClick: {
        const int item = p.ItemAt(MouseCol(), MouseRow());
        if (item >= 0) {
          p.SetCurrent(item);
          return cmd::kSelect;
        }
        if (!p.ScrollBarClick()) return cmd::kClick;
        break;
      }
      case cmd::kChar:
        if (!p.Match(key::CharOf(read.key))) Bell();
        break;
      default: break;
    }
  }
}

void PickList::Erase() { impl_->window.Erase(); }

}  // namespace ui
