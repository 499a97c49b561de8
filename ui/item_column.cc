#include "ui/item_column.h"

#include <algorithm>

#include "ui/layers.h"
#include "ui/status.h"

namespace ui::detail {

std::uint16_t ItemColumn::Build(Window::Impl& window, const std::vector<std::string>& shown, int y, int x, int rows) {
  Release();
  if (shown.empty()) return status::kBadItem;
  for (const std::string& text : shown) names_.push_back(CursesText(text));
  for (const std::string& name : names_) {
    ITEM* item = new_item(name.c_str(), "");
    if (item == nullptr) return status::kNoMemory;
    items_.push_back(item);
  }
  items_.push_back(nullptr);
  menu_ = new_menu(items_.data());
  if (menu_ == nullptr) return status::kNoMemory;
  sub_ = derwin(window.win, rows, static_cast<int>(shown.front().size()), y, x);
  if (sub_ == nullptr) return status::kNoMemory;
  menu_opts_off(menu_, O_SHOWDESC);
  set_menu_mark(menu_, "");
  set_menu_format(menu_, rows, 1);
  set_menu_win(menu_, window.win);
  set_menu_sub(menu_, sub_);
  set_menu_fore(menu_, CursesAttr(window.Colour(pair::kSelected)));
  set_menu_back(menu_, CursesAttr(window.Colour(pair::kText)));
  set_menu_grey(menu_, CursesAttr(window.Colour(pair::kText)));
  ground_ = window.Colour(pair::kText);
  return status::kOk;
}

void ItemColumn::Release() {
  // The menu goes first, since curses refuses to free items still connected to one.
  if (menu_ != nullptr) {
    unpost_menu(menu_);
    free_menu(menu_);
  }
  for (ITEM* item : items_) {
    if (item != nullptr) free_item(item);
  }
  if (sub_ != nullptr) delwin(sub_);
  menu_ = nullptr;
  sub_ = nullptr;
  items_.clear();
  names_.clear();
}

void ItemColumn::Post() {
  if (menu_ == nullptr) return;
  unpost_menu(menu_);
  post_menu(menu_);
  // Posting erases the column in the terminal's own colours; the rows that
  // hold no item take the window's.
  int rows = 0, cols = 0;
  getmaxyx(sub_, rows, cols);
  for (int y = Count() - Top(); y < rows; ++y) {
    for (int x = 0; x < cols; ++x) PutCell(sub_, y, x, ' ', ground_);
  }
}

int ItemColumn::Current() const { return menu_ != nullptr ? item_index(current_item(menu_)) : 0; }

void ItemColumn::SetCurrent(int index) {
  if (menu_ == nullptr) return;
  // With 5 items, index 9 selects 4; Count leaves out the closing nullptr.
  set_current_item(menu_, items_[static_cast<std::size_t>(std::clamp(index, 0, Count() - 1))]);
}

int ItemColumn::Top() const { return menu_ != nullptr ? top_row(menu_) : 0; }

}  // namespace ui::detail
