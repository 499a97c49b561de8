// Framed windows. A window is given by its inner area; the frame lies one
// cell outside it. Headers sit on the frame at six positions, hot spots on
// the frame answer mouse clicks with a code, scroll bars run along the
// right or bottom edge, a see-through shadow lies 2 columns right and
// 1 row below, and the window opens and closes exploding. Erasing a window
// restores what it covered.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/colours.h"
#include "ui/screen.h"

namespace ui {

// The frame characters: corners, top and bottom, sides.
struct FrameChars {
  std::uint8_t top_left, bottom_left, top_right, bottom_right, horizontal, vertical;
};
inline constexpr FrameChars kDefaultFrame = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
inline constexpr FrameChars kDoubleFrame = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

namespace window_option {
inline constexpr unsigned kFramed = 0x01;
inline constexpr unsigned kShadow = 0x02;
inline constexpr unsigned kExplode = 0x04;
// While drawn, the window is the current text window: ClearWindow, GotoXY
// and the plain text output work inside it.
inline constexpr unsigned kCurrent = 0x08;
}  // namespace window_option

enum class HeaderPos { kTopLeft, kTopCentre, kTopRight, kBottomLeft, kBottomCentre, kBottomRight };
// Hot spots are placed from a corner of the frame: from a left corner the
// offset counts to the right, from a right corner to the left.
enum class Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
enum class Edge { kRight, kBottom };

// The milliseconds between the steps of an exploding window's opening: the
// one pace of every window the program opens.
inline constexpr int kExplodeDelay = 15;

// Hot spot codes the program's frames use.
inline constexpr int kHotSpotQuit = 7;
inline constexpr int kHotSpotHelp = 8;
inline constexpr int kHotSpotAccept = 9;
// Codes a click on a scroll bar reports.
inline constexpr int kBarUpArrow = 1;
inline constexpr int kBarDownArrow = 2;
inline constexpr int kBarLeftArrow = 3;
inline constexpr int kBarRightArrow = 4;
inline constexpr int kBarTrack = 5;  // track or slider

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // 0, or the status why the window cannot be made (ui/status.h). The
  // colour set is copied.
  std::uint16_t Init(Rect inner, const ColourSet& colours, unsigned options = window_option::kFramed);
  std::uint16_t Status() const;

  void SetFrame(const FrameChars& frame);
  void AddHeader(std::string_view text, HeaderPos pos);
  void ClearHeaders();
  void AddHotSpot(Corner corner, int offset, int width, int code);
  void ClearHotSpots();
  // A scroll bar on an edge, inset cells in from each corner: an arrow at
  // each end and the track between, mapping min..max.
  void AddScrollBar(Edge edge, int inset, int min, int max);
  void SetSlider(Edge edge, int value);
  void SetExplodeDelay(int ms);

  // Opens the window (exploding when asked) and shows it on top.
  void Draw();
  // Closes it, restoring what it covered.
  void Erase();
  // Paints the frame, headers and bars again, and takes the shadow anew.
  void Redraw();
  bool Shown() const;

  // Writes inside the inner area (1-based, relative to it), clipped to it.
  void Write(int col, int row, std::string_view cp437, Attr attr);
  void Write(int col, int row, std::string_view cp437, AttrPair attr);
  // Clears the inner area in the text colour.
  void Clear();

  // The code under a screen cell of the frame: a hot spot's or a scroll
  // bar's; 0 when none.
  int HotSpotAt(int col, int row) const;
  int HotSpotUnderMouse() const;
  // The value of the scroll bar on the edge at a screen cell of its track.
  int BarValueAt(Edge edge, int col, int row) const;
  int BarValueUnderMouse(Edge edge) const;

  Rect Inner() const;
  Rect Outer() const;
  const ColourSet& Colours() const;
  // A pair of the window's colour set, as the display shows it.
  Attr ColourOf(int pair) const;

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
