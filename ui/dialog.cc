#include "ui/dialog.h"

#include <string>
#include <vector>

#include "ui/keyboard.h"
#include "ui/layers.h"
#include "ui/status.h"
#include "ui/window_impl.h"

namespace ui {
namespace {

struct TextLine {
  int row;
  int col;
  std::string text;
};

struct Button {
  std::string name;
  int row;
  int col;
  int width;
  std::uint16_t help;
  Command command;
  bool is_default;
};

}  // namespace

struct Dialog::Impl {
  Window window;
  DialogColourSet dialog_colours = kDialogColours;
  std::vector<TextLine> texts;
  std::vector<Button> buttons;
  int focus = 0;
  std::uint16_t status = status::kOk;

  // An item must lie wholly inside: in an inner width of 40, ten cells at column 31 end at 31 + 10
  // - 1 = 40 and fit, at column 32 they do not. An empty text has width 0 and is refused.
  bool Fits(int row, int col, int width) const {
    const Rect& inner = window.impl().inner;
    return row >= 1 && row <= inner.Height() && col >= 1 && width >= 1 && col + width - 1 <= inner.Width();
  }
  void Fail(std::uint16_t why) {
    if (status == status::kOk) status = why;
  }
  void Paint();
  void PaintButton(std::size_t i);
  int ButtonAt(int col, int row) const;
  void Focus(int index);
};

void Dialog::Impl::Paint() {
  window.Clear();
  const Attr text = window.ColourOf(pair::kText);
  for (const TextLine& t : texts) window.Write(t.col, t.row, t.text, text);
  for (std::size_t i = 0; i < buttons.size(); ++i) PaintButton(i);
}

// A button shows its name centred on its width.
void Dialog::Impl::PaintButton(std::size_t i) {
  const Button& b = buttons[i];
  const int pair_number = static_cast<int>(i) == focus ? dialog_pair::kFocusedButton
                          : b.is_default               ? dialog_pair::kDefaultButton
                                                       : dialog_pair::kButton;
  std::string face(static_cast<std::size_t>(b.width), ' ');
  // With width 10 and the name Ok, lead is (10 - 2) / 2 = 4; an odd blank goes to the right.
  const int lead = std::max(0, (b.width - static_cast<int>(b.name.size())) / 2);
  face.replace(static_cast<std::size_t>(lead), std::min(b.name.size(), face.size() - lead), b.name);
  window.Write(b.col, b.row, face, Pick(dialog_colours[pair_number]));
  if (static_cast<int>(i) == focus) {
    const Rect& inner = window.impl().inner;
    detail::PlaceCursor(inner.left + b.col - 1 + lead, inner.top + b.row - 1);
  }
}

int Dialog::Impl::ButtonAt(int col, int row) const {
  const Rect& inner = window.impl().inner;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Button& b = buttons[i];
    // An inner left edge of 10 and column 5 give screen column 14; with width 8 the button covers
    // 14 to 21.
    const int left = inner.left + b.col - 1;
    if (row == inner.top + b.row - 1 && col >= left && col < left + b.width) return static_cast<int>(i);
  }
  return -1;
}

void Dialog::Impl::Focus(int index) {
  if (buttons.empty()) return;
  const int n = static_cast<int>(buttons.size());
  const int old = focus;
  // Adding n is for steps to the left, where % gives a negative result: of 3 buttons, -1 becomes
  // 2, and 3 becomes 0.
  focus = (index % n + n) % n;
  // The focus has moved before either is painted, so the old button loses its focus colour and the
  // new one takes the cursor.
  PaintButton(static_cast<std::size_t>(old));
  PaintButton(static_cast<std::size_t>(focus));
}

Dialog::Dialog() : impl_(std::make_unique<Impl>()) {}
Dialog::~Dialog() = default;

std::uint16_t Dialog::Init(Rect inner, const ColourSet& colours, const DialogColourSet& dialog_colours,
                           unsigned window_options) {
  Impl& d = *impl_;
  d.texts.clear();
  d.buttons.clear();
  d.focus = 0;
  d.dialog_colours = dialog_colours;
  d.status = d.window.Init(inner, colours, window_options & ~window_option::kCurrent);
  return d.status;
}

std::uint16_t Dialog::Status() const { return impl_->status; }
Window& Dialog::Frame() { return impl_->window; }

void Dialog::AddText(int row, int col, std::string_view cp437) {
  Impl& d = *impl_;
  if (!d.Fits(row, col, static_cast<int>(cp437.size()))) return d.Fail(status::kBadItem);
  d.texts.push_back({row, col, std::string(cp437)});
}

void Dialog::AddCentredText(int row, std::string_view cp437) {
  // Width 40 and 10 characters give column 16. A text wider than the window fails the check in
  // AddText.
  const int width = impl_->window.Inner().Width();
  AddText(row, (width - static_cast<int>(cp437.size())) / 2 + 1, cp437);
}

void Dialog::AddButton(std::string_view name, int row, int col, int width, std::uint16_t help, Command command,
                       bool is_default) {
  Impl& d = *impl_;
  if (!d.Fits(row, col, width)) return d.Fail(status::kBadItem);
  d.buttons.push_back({std::string(name), row, col, width, help, command, is_default});
  if (is_default) d.focus = static_cast<int>(d.buttons.size()) - 1;
}

void Dialog::Draw() {
  Impl& d = *impl_;
  // The window's own status counts here, not the dialog's: a refused item is left out and the
  // others still show.
  if (d.window.Status() != status::kOk) return;
  d.Paint();
  d.window.Draw();
}

Command Dialog::Process() {
  Impl& d = *impl_;
  if (d.window.Status() != status::kOk) return cmd::kError;
  Draw();
  CommandSet& commands = DialogCommands();
  for (;;) {
    const CommandSet::Read read = commands.ReadCommand();
    int chosen = -1;
    switch (read.command) {
      case cmd::kNextButton: d.Focus(d.focus + 1); break;
      case cmd::kPrevButton: d.Focus(d.focus - 1); break;
      case cmd::kSelect: chosen = d.focus; break;
      case cmd::kQuit: return cmd::kQuit;
      case cmd::kHelp: {
        const std::uint16_t help = d.buttons.empty() ? 0 : d.buttons[static_cast<std::size_t>(d.focus)].help;
        if (!commands.CallHelp(this, help)) return cmd::kHelp;
        break;
      }
      case cmd::kClick:
        chosen = d.ButtonAt(MouseCol(), MouseRow());
        if (chosen < 0) return cmd::kClick;
        d.Focus(chosen);
        break;
      default: break;
    }
    if (chosen < 0 || d.buttons.empty()) continue;
    const Button& b = d.buttons[static_cast<std::size_t>(chosen)];
    // A Help button asks for help and the dialog stays.
    if (b.command == cmd::kHelp && commands.CallHelp(this, b.help)) continue;
    return b.command;
  }
}

void Dialog::Erase() { impl_->window.Erase(); }

}  // namespace ui
