// Keys as the PC keyboard reader returns them: scan code in the high byte,
// character in the low byte (0 for extended keys). Mouse buttons and the
// wheel arrive among the keys; a click's cell is kept for the caller to
// look at.
#pragma once

#include <cstdint>

#include "ui/colours.h"

namespace ui {

namespace key {
inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kCtrlEnter = 0x1C0A;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kShiftTab = 0x0F00;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kSpace = 0x3920;
inline constexpr std::uint16_t kF1 = 0x3B00;
inline constexpr std::uint16_t kF2 = 0x3C00;
inline constexpr std::uint16_t kF3 = 0x3D00;
inline constexpr std::uint16_t kF4 = 0x3E00;
inline constexpr std::uint16_t kF5 = 0x3F00;
inline constexpr std::uint16_t kF6 = 0x4000;
inline constexpr std::uint16_t kF7 = 0x4100;
inline constexpr std::uint16_t kF8 = 0x4200;
inline constexpr std::uint16_t kF9 = 0x4300;
inline constexpr std::uint16_t kF10 = 0x4400;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kPgUp = 0x4900;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kPgDn = 0x5100;
inline constexpr std::uint16_t kIns = 0x5200;
inline constexpr std::uint16_t kDel = 0x5300;
inline constexpr std::uint16_t kCtrlLeft = 0x7300;
inline constexpr std::uint16_t kCtrlRight = 0x7400;
inline constexpr std::uint16_t kCtrlEnd = 0x7500;
inline constexpr std::uint16_t kCtrlPgDn = 0x7600;
inline constexpr std::uint16_t kCtrlHome = 0x7700;
inline constexpr std::uint16_t kCtrlPgUp = 0x8400;
inline constexpr std::uint16_t kLeftButton = 0xEF00;
inline constexpr std::uint16_t kRightButton = 0xEE00;
inline constexpr std::uint16_t kBothButtons = 0xED00;  // or the middle button
// A notch of the mouse wheel; bound to nothing unless a reader binds it.
inline constexpr std::uint16_t kWheelUp = 0xEB00;
inline constexpr std::uint16_t kWheelDown = 0xEA00;

// The character of a key, 0 for an extended key.
constexpr std::uint8_t CharOf(std::uint16_t k) { return static_cast<std::uint8_t>(k & 0xFF); }
constexpr bool IsMouseButton(std::uint16_t k) { return k == kLeftButton || k == kRightButton || k == kBothButtons; }
}  // namespace key

// Waits for the next key or mouse click. Keys put into the keyboard buffer
// come first. A typed character that code page 437 lacks, or has only as
// the glyph of a control byte, comes as the keys of its fold (ń as n, — as
// -, • as ∙); one with no fold is refused with the error bell and not
// returned, and so is every key and click while the terminal is too small
// to show the screen.
std::uint16_t ReadKey();
// Puts a key into the keyboard buffer, to be read next.
void StuffKey(std::uint16_t k);
// Puts a click of a mouse button at a screen cell into the keyboard buffer:
// reading it gives the button's key and makes the cell the last click's.
void StuffClick(std::uint16_t button, int col, int row);

// Screen cell of the last mouse click (1-based).
int MouseCol();
int MouseRow();
bool MousePresent();

// The soft mouse pointer: a character in an attribute, drawn at the pointer
// where the terminal reports pointer motion.
void SetMousePointer(std::uint8_t ch, AttrPair attr);
void ShowMouse();
// The program's pointer, a diamond in bright white on red (black on white
// in monochrome), shown when there is a mouse; whether there is one.
inline constexpr std::uint8_t kPointerChar = 0x04;
inline constexpr AttrPair kPointerAttr = {0x4F, 0x70};
bool ShowPointerIfMouse();
void HideMouse();
// Whether the pointer is to be shown (ShowMouse called last).
bool MouseShown();

}  // namespace ui
