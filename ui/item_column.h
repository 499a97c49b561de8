// Inside the toolkit: a column of items shown by a curses menu in part of a
// window, one item per row, the current one highlighted. Menus and pick
// lists are built on it.
#pragma once

#include <menu.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/window_impl.h"

namespace ui::detail {

class ItemColumn {
 public:
  ItemColumn() = default;
  ~ItemColumn() { Release(); }
  ItemColumn(const ItemColumn&) = delete;
  ItemColumn& operator=(const ItemColumn&) = delete;

  // The items as shown (code page 437, padded to the column's width), from
  // the window's 0-based cell (y, x), `rows` rows tall; a status.
  std::uint16_t Build(Window::Impl& window, const std::vector<std::string>& shown, int y, int x, int rows);
  void Release();
  bool Built() const { return menu_ != nullptr; }
  // Draws the items again (after the window was painted over).
  void Post();

  int Count() const { return static_cast<int>(names_.size()); }
  int Current() const;
  // Clamped to the items.
  void SetCurrent(int index);
  // The item on the column's first row.
  int Top() const;

 private:
  std::vector<std::string> names_;  // as curses takes them
  std::vector<ITEM*> items_;        // ends with nullptr
  MENU* menu_ = nullptr;
  WINDOW* sub_ = nullptr;
  Attr ground_ = 0;  // the window's text colour, for the rows below the last item
};

}  // namespace ui::detail
