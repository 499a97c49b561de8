#include "ui/menu.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ui/item_column.h"
#include "ui/keyboard.h"
#include "ui/layers.h"
#include "ui/status.h"
#include "ui/window_impl.h"

namespace ui {
namespace {

// Item texts start at this column of the inner area.
constexpr int kTextCol = 2;

// Holds its own copies of the strings, because MenuItem carries only views that may not outlive
// the call to Init.
struct StoredItem {
  std::string text;
  int row;
  // Zero means the item has no selection letter.
  char letter;
  int key;
  std::string help;
};

}  // namespace

struct Menu::Impl {
  Window window;
  std::vector<StoredItem> items;
  detail::ItemColumn column;
  std::function<void(std::string_view)> item_change;
  std::function<void()> error = [] { Bell(); };
  std::uint16_t status = status::kOk;
  int announced = -1;  // item whose help text the procedure last heard

  int Current() const { return column.Current(); }

  // Moving past either end comes round to the other.
  void SetCurrent(int index) {
    if (!column.Built()) return;
    const int n = column.Count();
    // The remainder keeps the sign of index, so n is added before the second one: with 5 items, -1
    // gives 4 and 5 gives 0.
    column.SetCurrent((index % n + n) % n);
    // The letter's colour depends on which item is highlighted, so the letters are painted again
    // after each move.
    Repaint();
  }

  std::uint16_t Build(const Rect& inner, std::span<const MenuItem> given);
  void Repaint();
  void Announce(bool always);
  int ItemAt(int col, int row) const;
  int ItemWithLetter(std::uint8_t ch) const;
};

std::uint16_t Menu::Impl::Build(const Rect& inner, std::span<const MenuItem> given) {
  if (given.empty()) return status::kBadItem;
  const int first_row = given.front().row;
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const MenuItem& g = given[i];
    // Rows must follow one another without gaps and lie inside the inner area: after a first row
    // of 3, the next items must have rows 4, 5 and so on.
    if (g.row != first_row + static_cast<int>(i) || g.row < 1 || g.row > inner.Height()) return status::kBadItem;
    items.push_back({std::string(g.text), g.row, g.letter, g.key, std::string(g.help)});
    shown.push_back(std::string(kTextCol - 1, ' ') + std::string(g.text));
    // Pads or cuts the text to the inner width, so that the highlight spans the whole row.
    shown.back().resize(static_cast<std::size_t>(inner.Width()), ' ');
  }
  Window::Impl& w = window.impl();
  return column.Build(w, shown, w.Y(inner.top + first_row - 1), w.X(inner.left), static_cast<int>(given.size()));
}

// The curses menu draws the items; the selection letters go on top.
void Menu::Impl::Repaint() {
  if (!column.Built()) return;
  const Window::Impl& w = window.impl();
  const int current = Current();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const StoredItem& item = items[i];
    // The search is case-sensitive and takes the first occurrence. A letter that is not in the
    // text gets no mark, though its key still selects the item.
    const auto at = item.text.find(item.letter);
    if (item.letter == 0 || at == std::string::npos) continue;
    const int colour = static_cast<int>(i) == current ? pair::kSelectedLetter : pair::kLetter;
    // For "Exit" with letter 'x', at is 1 and the mark goes to inner.left + 2, one cell right of
    // the 'E'.
    const int col = w.inner.left + kTextCol - 1 + static_cast<int>(at);
    detail::PutCell(w.win, w.Y(w.inner.top + item.row - 1), w.X(col), static_cast<std::uint8_t>(item.letter),
                    w.Colour(colour));
  }
}

// Skips the call while the highlight stays on the item announced last, unless always is set, as
// Draw does to send the help text afresh.
void Menu::Impl::Announce(bool always) {
  const int current = Current();
  if (!always && current == announced) return;
  announced = current;
  if (item_change) item_change(items[static_cast<std::size_t>(current)].help);
}

// The whole width of an item's row counts, not just its text; rows without an item give -1.
int Menu::Impl::ItemAt(int col, int row) const {
  const Rect& inner = window.impl().inner;
  if (!inner.Contains(col, row)) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (inner.top + items[i].row - 1 == row) return static_cast<int>(i);
  }
  return -1;
}

// Upper and lower case are alike here, and the first item wins when two share a letter.
int Menu::Impl::ItemWithLetter(std::uint8_t ch) const {
  const int wanted = std::toupper(ch);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].letter != 0 && std::toupper(static_cast<unsigned char>(items[i].letter)) == wanted) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

Menu::Menu() : impl_(std::make_unique<Impl>()) {}
Menu::~Menu() = default;

std::uint16_t Menu::Init(Rect inner, const ColourSet& colours, unsigned window_options,
                         std::span<const MenuItem> items) {
  Impl& m = *impl_;
  // The old column sits on the window that is about to be set up again, so it goes first.
  m.column.Release();
  m.items.clear();
  // The current-window option is masked out, so plain text output does not move into the menu's
  // window.
  m.status = m.window.Init(inner, colours, window_options & ~window_option::kCurrent);
  if (m.status == status::kOk) m.status = m.Build(inner, items);
  if (m.status != status::kOk) m.column.Release();
  return m.status;
}

std::uint16_t Menu::Status() const { return impl_->status; }
Window& Menu::Frame() { return impl_->window; }

void Menu::SetItemChangeProc(std::function<void(std::string_view help)> proc) { impl_->item_change = std::move(proc); }
void Menu::SetErrorProc(std::function<void()> proc) { impl_->error = std::move(proc); }

void Menu::Draw() {
  Impl& m = *impl_;
  if (!m.column.Built()) return;
  // Posting draws the item texts and would cover the letters, so Repaint comes after it.
  m.column.Post();
  m.Repaint();
  m.window.Draw();
  m.Announce(true);
}

Command Menu::Process() {
  Impl& m = *impl_;
  if (!m.column.Built()) return cmd::kError;
  // Screens run from the menu may have cleared the screen over it.
  m.window.Redraw();
  Draw();
  CommandSet& commands = MenuCommands();
  const int last = static_cast<int>(m.items.size()) - 1;
  for (;;) {
    const CommandSet::Read read = commands.ReadCommand();
    const int current = m.Current();
    switch (read.command) {
      case cmd::kUp: m.SetCurrent(current - 1); break;
      case cmd::kDown: m.SetCurrent(current + 1); break;
      case cmd::kHome:
      case cmd::kFirst:
      case cmd::kPageUp: m.SetCurrent(0); break;
      case cmd::kEnd:
      case cmd::kLast:
      case cmd::kPageDown: m.SetCurrent(last); break;
      case cmd::kSelect:
      case cmd::kQuit: return read.command;
      case cmd::kHelp:
        if (!commands.CallHelp(this, static_cast<std::uint16_t>(CurrentKey()))) return cmd::kHelp;
        break;
      case cmd::kClick: {
        const int item = m.ItemAt(MouseCol(), MouseRow());
        if (item < 0) return cmd::kClick;
        m.SetCurrent(item);
        m.Announce(false);
        return cmd::kSelect;
      }
      case cmd::kChar: {
        const int item = m.ItemWithLetter(key::CharOf(read.key));
        if (item < 0) {
          if (m.error) m.error();
          break;
        }
        m.SetCurrent(item);
        m.Announce(false);
        return cmd::kSelect;
      }
      default: break;
    }
    m.Announce(false);
  }
}

void Menu::Erase() {
  Impl& m = *impl_;
  m.window.Erase();
}

int Menu::CurrentKey() const {
  const Impl& m = *impl_;
  if (m.items.empty()) return 0;
  return m.items[static_cast<std::size_t>(m.Current())].key;
}

}  // namespace ui
