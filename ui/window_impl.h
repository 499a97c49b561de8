// Inside the toolkit: what a window is made of, for the components that
// draw into one.
#pragma once

#include <curses.h>
#include <panel.h>

#include <array>
#include <string>
#include <vector>

#include "ui/window.h"

namespace ui {

struct Window::Impl {
  struct Header {
    std::string text;
    HeaderPos pos;
  };
  struct HotSpot {
    Corner corner;
    int offset;
    int width;
    int code;
  };
  struct Bar {
    bool present = false;
    int inset = 0;
    int min = 0;
    int max = 0;
    int value = 0;
  };
  // A strip of the shadow: its own panel, beneath the window's.
  struct ShadowStrip {
    WINDOW* win = nullptr;
    PANEL* panel = nullptr;
  };

  Rect inner;
  Rect outer;
  ColourSet colours = kCommonColours;
  unsigned options = 0;
  FrameChars frame = kDefaultFrame;
  std::vector<Header> headers;
  std::vector<HotSpot> hot_spots;
  std::array<Bar, 2> bars;  // by Edge
  int explode_ms = 15;
  std::uint16_t status = 0;
  WINDOW* win = nullptr;  // the whole window, frame included
  PANEL* panel = nullptr;
  std::array<ShadowStrip, 2> shadow;
  bool shown = false;

  bool Framed() const { return (options & window_option::kFramed) != 0; }
  Attr Colour(int pair) const { return Pick(colours[pair]); }
  // 0-based cell of the window for a screen cell.
  int Y(int row) const { return row - outer.top; }
  int X(int col) const { return col - outer.left; }
  Bar& BarOn(Edge edge) { return bars[static_cast<std::size_t>(edge)]; }
  const Bar& BarOn(Edge edge) const { return bars[static_cast<std::size_t>(edge)]; }

  void PaintFrame();
  void PaintBar(Edge edge);
  void TakeShadow();
  void DropShadow();
  void Explode(bool opening);
  void Release();
};

}  // namespace ui
