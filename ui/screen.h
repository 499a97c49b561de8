// The 80 x 25 text screen at the top left of the terminal, columns 1-80 and
// rows 1-25. Writes land on whatever shows at a cell, as writes into PC
// screen memory did: on the window that covers it, else on the background.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/colours.h"

namespace ui {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

// An area of cells, inclusive, 1-based screen columns and rows.
struct Rect {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
  constexpr int Width() const { return right - left + 1; }
  constexpr int Height() const { return bottom - top + 1; }
  constexpr bool Contains(int col, int row) const { return col >= left && col <= right && row >= top && row <= bottom; }
  constexpr bool operator==(const Rect&) const = default;
};

// What a terminal too small for the screen is told: at start, and while it
// is too small, in the place of the screen, whose keys are then refused.
inline constexpr char kTooSmallNotice[] = "Sondrix needs a terminal of at least 80 columns and 25 rows.";

// Takes over the terminal; false when it cannot be driven. Text output
// written before goes on as before; after this it lands on the screen.
bool StartScreen();
// Gives the terminal back as it was and repeats there the lines of plain
// text written while the screen was up.
void EndScreen();
bool ScreenStarted();

// Direct writes of code page 437 text at a screen position in an attribute.
void WriteAt(int col, int row, std::string_view cp437, Attr attr);
void WriteAt(int col, int row, std::string_view cp437, AttrPair attr);
// count copies of one character.
void FillAt(int col, int row, int count, std::uint8_t ch, Attr attr);

// The current text attribute: plain text output and clearing use it.
Attr TextAttr();
void SetTextAttr(Attr attr);

// The current text window: the inner area of the window drawn last with
// the current-window option, else the whole screen.
Rect CurrentWindowArea();
// Clears the current text window in the current text attribute and puts
// the text cursor at its top left.
void ClearWindow();
// The text cursor, relative to the current text window (1-based).
void GotoXY(int col, int row);

enum class CursorShape { kNormal, kHidden, kBlock };
void SetCursorShape(CursorShape shape);
// The shape set last, so that a screen can put it back.
CursorShape CurrentCursorShape();

// The error response.
void Bell();

// Brings the terminal up to date with the screen.
void Refresh();

// Exploding windows step every so many milliseconds (15 unless overridden;
// a negative value removes the override).
void OverrideExplodeDelay(int ms);

}  // namespace ui
