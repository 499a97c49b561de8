// Pick lists: a vertical list of items in its own window, one of which is
// chosen. Typing characters moves to the first item that starts with them
// (blanks around an item's text do not count); Enter or a click chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ui/colours.h"
#include "ui/commands.h"
#include "ui/window.h"

namespace ui {

class PickList {
 public:
  PickList();
  ~PickList();
  PickList(const PickList&) = delete;
  PickList& operator=(const PickList&) = delete;

  // Items are code page 437 texts shown item_width cells wide; a list
  // longer than the window scrolls (and moves a right-edge scroll bar when
  // the window has one).
  std::uint16_t Init(Rect inner, const ColourSet& colours, unsigned window_options, std::span<const std::string> items,
                     int item_width);
  std::uint16_t Status() const;
  Window& Frame();

  // The highlighted item, 0-based.
  void SetChoice(int index);
  int Choice() const;
  // The help index handed to the help procedure on F1.
  void SetHelpIndex(std::uint16_t help);

  void Draw();
  // Runs until kSelect (an item chosen), kQuit, kClick (a click outside the
  // items) or kHelp (without a help procedure).
  Command Process();
  void Erase();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
