// Inside the toolkit: the screen as a deck of curses panels over the
// background window. A cell shows the topmost panel that covers it; writes
// at a screen cell go to that panel, as writes into PC screen memory went
// to whatever the screen showed there.
#pragma once

#include <curses.h>
#include <panel.h>

#include <cstdint>

#include "ui/colours.h"
#include "ui/screen.h"

namespace ui::detail {

// A curses cell for a code page 437 character in an attribute.
cchar_t CellOf(std::uint8_t ch, Attr attr);
// The same character shape with another attribute.
cchar_t Recoloured(const cchar_t& cell, Attr attr);
// The curses attribute (with colour pair) that menus and forms take.
chtype CursesAttr(Attr attr);
// Puts a character at a 0-based cell of a window.
void PutCell(WINDOW* win, int y, int x, std::uint8_t ch, Attr attr);
void PutText(WINDOW* win, int y, int x, std::string_view cp437, Attr attr);

// The window showing at a screen cell, and the cell's place in it. With a
// panel given, only what lies beneath that panel counts.
struct Spot {
  WINDOW* win;
  int y;
  int x;
};
Spot TopAt(int col, int row, PANEL* beneath = nullptr);

// The current text window is kept as a stack of owners and their areas.
void PushCurrentWindow(const void* owner, Rect area);
void RemoveCurrentWindow(const void* owner);
// The owner of the current text window; nullptr for the whole screen.
const void* CurrentWindowOwner();

// Plain text lines written in a window that is cleared or closed are no
// longer on the screen; nullptr (the whole screen cleared) takes them all.
void WipeWrittenLines(const void* owner);

// The hardware cursor, in screen cells (1-based).
void PlaceCursor(int col, int row);

// Plain text at the text cursor in the current text attribute, wrapping at
// the current window's right edge and scrolling it at the bottom.
void WriteAtCursor(std::string_view cp437);
void NewLineAtCursor();

// Step delay of exploding windows: what the window asks unless overridden.
int ExplodeDelay(int requested_ms);

// Paints the whole terminal again at the next refresh.
void RepaintAll();

// True when the terminal can show the whole screen.
bool TerminalBigEnough();
// While it cannot, the terminal shows only kTooSmallNotice. Hiding the
// notice readies every window to be painted again; false when none showed.
void ShowSizeNotice();
bool HideSizeNotice();

// Converts a code page 437 text to the UTF-8 that curses menus and forms take.
std::string CursesText(std::string_view cp437);

}  // namespace ui::detail
