// A vertical menu in a framed window. Each item has a text, a row of the
// inner area, a selection letter, a key handed back when it is chosen and a
// help-line text; a procedure hears every change of the highlighted item.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "ui/colours.h"
#include "ui/commands.h"
#include "ui/window.h"

namespace ui {

struct MenuItem {
  std::string_view text;
  int row;
  char letter;
  int key;
  std::string_view help;
};

class Menu {
 public:
  Menu();
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // 0, or why the menu cannot be made. The items stand on consecutive rows
  // of the inner area; their texts start at column 2.
  std::uint16_t Init(Rect inner, const ColourSet& colours, unsigned window_options, std::span<const MenuItem> items);
  std::uint16_t Status() const;
  Window& Frame();

  // Called with the highlighted item's help text (empty when it has none)
  // when the menu is drawn and whenever the highlight moves.
  void SetItemChangeProc(std::function<void(std::string_view help)> proc);
  // Called for a key the menu cannot use; sounds the bell unless replaced.
  void SetErrorProc(std::function<void()> proc);

  void Draw();
  // Runs until a command: kSelect (the item chosen by Enter, its letter or
  // a click), kQuit, kClick (a click outside the items), kHelp (when the
  // command set has no help procedure) or kError.
  Command Process();
  void Erase();

  int CurrentKey() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
