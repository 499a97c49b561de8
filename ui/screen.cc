#include "ui/screen.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "platform/codepage.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "ui/layers.h"
#include "ui/pointer.h"
#include "ui/textout.h"

namespace ui {
namespace {

struct CurrentWindow {
  // Serves only as an identity to compare; it is not dereferenced here.
  const void* owner;
  Rect area;
};

Attr text_attr = 0x07;
// The last entry is the current window; when it is removed, the one before it takes over.
std::vector<CurrentWindow> current_windows;
// The cursor is kept in screen cells, not relative to the window. Its column may stand one past
// the window's right edge after a full line.
int cursor_col = 1;
int cursor_row = 1;
CursorShape cursor_shape = CursorShape::kNormal;
// A negative value means no override, so that 0 can ask for no delay at all.
int explode_override = -1;
bool repaint_all = false;
// The screen beneath all windows is itself a panel, the lowest of the deck,
// so that the deck always paints it.
WINDOW* background = nullptr;
PANEL* background_panel = nullptr;

bool OnScreen(int col, int row) { return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows; }

// Curses keeps the root of its panel deck, made with the first panel, until
// the process ends. It is made here, where the leak checker is told to
// leave that one allocation alone; a panel of ours left behind is reported.
void StartPanelDeck() {
  WINDOW* win = newwin(1, 1, 0, 0);
  if (win == nullptr) return;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  // The panel refers to its window, so it is deleted before the window.
  del_panel(new_panel(win));
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  delwin(win);
}

}  // namespace

namespace detail {

cchar_t CellOf(std::uint8_t ch, Attr attr) {
  const platform::CursesLook look = platform::LookOf(attr);
  // An invisible attribute is shown by putting a blank in place of the character.
  const wchar_t glyph[2] = {look.invisible ? L' ' : static_cast<wchar_t>(platform::Cp437Glyph(ch)), L'\0'};
  cchar_t cell{};
  setcchar(&cell, glyph, look.attrs, look.pair, nullptr);
  return cell;
}

chtype CursesAttr(Attr attr) {
  const platform::CursesLook look = platform::LookOf(attr);
  return static_cast<chtype>(look.attrs) | static_cast<chtype>(COLOR_PAIR(look.pair));
}

cchar_t Recoloured(const cchar_t& cell, Attr attr) {
  wchar_t glyph[CCHARW_MAX + 1] = {};
  attr_t attrs = 0;
  short pair = 0;
  // getcchar wants room for the old attributes and pair as well; both are then dropped and only
  // the glyph is kept.
  getcchar(&cell, glyph, &attrs, &pair, nullptr);
  const platform::CursesLook look = platform::LookOf(attr);
  if (look.invisible) glyph[0] = L' ', glyph[1] = L'\0';
  cchar_t out{};
  setcchar(&out, glyph, look.attrs, look.pair, nullptr);
  return out;
}

void PutCell(WINDOW* win, int y, int x, std::uint8_t ch, Attr attr) {
  const cchar_t cell = CellOf(ch, attr);
  // The last cell of a window reports an error for the cursor it cannot
  // advance; the character is in place all the same.
  mvwadd_wch(win, y, x, &cell);
}

void PutText(WINDOW* win, int y, int x, std::string_view cp437, Attr attr) {
  // The cast keeps characters above 127 from turning negative. Nothing is clipped or wrapped here.
  for (char c : cp437) PutCell(win, y, x++, static_cast<std::uint8_t>(c), attr);
}

Spot TopAt(int col, int row, PANEL* beneath) {
  const int y = row - 1;
  const int x = col - 1;
  // panel_below gives the top panel for a null argument, so without a given panel the search
  // starts at the top of the deck.
  for (PANEL* p = panel_below(beneath); p != nullptr; p = panel_below(p)) {
    // The pointer covers a cell only for show; writes must reach the window under it.
    if (IsPointerPanel(p)) continue;
    WINDOW* win = panel_window(p);
    int top = 0, left = 0, rows = 0, cols = 0;
    getbegyx(win, top, left);
    getmaxyx(win, rows, cols);
    // For a window starting at y 4, x 9, the screen cell column 12, row 6 is y 5, x 11, and so
    // place 1, 2 in that window.
    if (y >= top && y < top + rows && x >= left && x < left + cols) return {win, y - top, x - left};
  }
  return {background != nullptr ? background : stdscr, y, x};
}

void PushCurrentWindow(const void* owner, Rect area) {
  // An owner stands in the stack once at most, and pushing it again brings it to the top.
  RemoveCurrentWindow(owner);
  current_windows.push_back({owner, area});
}

void RemoveCurrentWindow(const void* owner) {
  std::erase_if(current_windows, [owner](const CurrentWindow& w) { return w.owner == owner; });
}

const void* CurrentWindowOwner() { return current_windows.empty() ? nullptr : current_windows.back().owner; }

void PlaceCursor(int col, int row) {
  // Held within the screen, not within the current window as GotoXY does.
  cursor_col = std::clamp(col, 1, kScreenCols);
  cursor_row = std::clamp(row, 1, kScreenRows);
}

// The current window moves up a row; its last row is cleared.
void ScrollCurrentWindow() {
  const Rect area = CurrentWindowArea();
  // Goes from the top down, so each row is read before it is overwritten. Source and target are
  // looked up cell by cell because different windows may cover them. With a single row the loop is
  // skipped and only the clearing remains.
  for (int row = area.top; row < area.bottom; ++row) {
    for (int col = area.left; col <= area.right; ++col) {
      const Spot from = TopAt(col, row + 1);
      const Spot to = TopAt(col, row);
      cchar_t cell{};
      mvwin_wch(from.win, from.y, from.x, &cell);
      mvwadd_wch(to.win, to.y, to.x, &cell);
    }
  }
  FillAt(area.left, area.bottom, area.Width(), ' ', text_attr);
}

void NewLineAtCursor() {
  const Rect area = CurrentWindowArea();
  cursor_col = area.left;
  // The test also catches a cursor that PlaceCursor left below the window.
  if (cursor_row >= area.bottom) {
    ScrollCurrentWindow();
    cursor_row = area.bottom;
  } else {
    ++cursor_row;
  }
}

void WriteAtCursor(std::string_view cp437) {
  const Rect area = CurrentWindowArea();
  for (char c : cp437) {
    // The line wraps only when another character comes, so text that just fills the last row does
    // not scroll the window.
    if (cursor_col > area.right) NewLineAtCursor();
    WriteAt(cursor_col, cursor_row, std::string_view(&c, 1), text_attr);
    ++cursor_col;
  }
}

int ExplodeDelay(int requested_ms) { return explode_override >= 0 ? explode_override : requested_ms; }

void RepaintAll() { repaint_all = true; }

std::string CursesText(std::string_view cp437) { return platform::Cp437ToUtf8(cp437); }

bool TerminalBigEnough() {
  const platform::TerminalSize size = platform::CurrentTerminalSize();
  return size.cols >= kScreenCols && size.rows >= kScreenRows;
}

}  // namespace detail

bool StartScreen() {
  if (platform::TerminalStarted()) return true;
  if (!platform::StartTerminal()) return false;
  // Comes before any other panel is made, so that the root of the deck is allocated there.
  StartPanelDeck();
  background = newwin(kScreenRows, kScreenCols, 0, 0);
  if (background == nullptr) {
    platform::EndTerminal();
    return false;
  }
  background_panel = new_panel(background);
  current_windows.clear();
  cursor_col = cursor_row = 1;
  // Needs the background panel in place, since its blanks are written through the deck.
  ClearWindow();
  Refresh();
  return true;
}

void EndScreen() {
  if (!platform::TerminalStarted()) return;
  // Hiding the notice touches the windows of the deck, so it must come while the background still
  // exists.
  detail::HideSizeNotice();
  detail::ForgetPointer();
  del_panel(background_panel);
  delwin(background);
  background_panel = nullptr;
  background = nullptr;
  platform::EndTerminal();
  current_windows.clear();
  // The lines belong on the ordinary terminal, so they are repeated only after curses has given it
  // back.
  RepeatWrittenLines();
}

bool ScreenStarted() { return platform::TerminalStarted(); }

void WriteAt(int col, int row, std::string_view cp437, Attr attr) {
  if (!ScreenStarted()) return;
  for (char c : cp437) {
    // Characters off the screen are dropped but still use up a column: text written at column -1
    // shows from its third character.
    if (OnScreen(col, row)) {
      const detail::Spot spot = detail::TopAt(col, row);
      detail::PutCell(spot.win, spot.y, spot.x, static_cast<std::uint8_t>(c), attr);
    }
    ++col;
  }
}

void WriteAt(int col, int row, std::string_view cp437, AttrPair attr) { WriteAt(col, row, cp437, Pick(attr)); }

void FillAt(int col, int row, int count, std::uint8_t ch, Attr attr) {
  // A count of zero or less writes nothing; a negative one would become a huge length in the cast.
  if (count > 0) WriteAt(col, row, std::string(static_cast<std::size_t>(count), static_cast<char>(ch)), attr);
}

Attr TextAttr() { return text_attr; }
void SetTextAttr(Attr attr) { text_attr = attr; }

Rect CurrentWindowArea() { return current_windows.empty() ? Rect{} : current_windows.back().area; }

void ClearWindow() {
  const Rect area = CurrentWindowArea();
  for (int row = area.top; row <= area.bottom; ++row) FillAt(area.left, row, area.Width(), ' ', text_attr);
  detail::WipeWrittenLines(detail::CurrentWindowOwner());
  cursor_col = area.left;
  cursor_row = area.top;
}

void GotoXY(int col, int row) {
  const Rect area = CurrentWindowArea();
  // Positions outside the window move to its nearest edge: in a window from column 10 to 20,
  // column 3 is screen column 12 and column 30 becomes 20.
  cursor_col = std::clamp(area.left + col - 1, area.left, area.right);
  cursor_row = std::clamp(area.top + row - 1, area.top, area.bottom);
}

void SetCursorShape(CursorShape shape) {
  cursor_shape = shape;
  platform::SetCursorShape(shape == CursorShape::kHidden  ? platform::CursorShape::kHidden
                           : shape == CursorShape::kBlock ? platform::CursorShape::kBlock
                                                          : platform::CursorShape::kNormal);
}

CursorShape CurrentCursorShape() { return cursor_shape; }

void Bell() {
  if (ScreenStarted()) platform::ErrorBell();
}

void Refresh() {
  if (!ScreenStarted()) return;
  detail::KeepPointerOnTop();
  update_panels();
  // A terminal smaller than the screen would cut lines and move the rest:
  // it shows the notice until it is big enough again, then all of the
  // screen anew.
  if (!detail::TerminalBigEnough()) {
    detail::ShowSizeNotice();
    // A pending full repaint stays pending until the screen can be shown again.
    return;
  }
  if (detail::HideSizeNotice()) {
    // Hiding the notice marked the windows as changed, so the panels are combined again before the
    // output below.
    update_panels();
    repaint_all = true;
  }
  // Combining the panels moves the cursor of the virtual screen, so it is set last before
  // doupdate, in 0-based cells.
  setsyx(cursor_row - 1, cursor_col - 1);
  if (repaint_all) {
    // Makes doupdate clear the terminal and send everything rather than only the differences.
    clearok(curscr, TRUE);
    repaint_all = false;
  }
  doupdate();
}

void OverrideExplodeDelay(int ms) { explode_override = ms; }

}  // namespace ui
