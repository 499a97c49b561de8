// The paged help window: one topic at a time, page by page, or the index of
// all topics. Its two views carry their own decorations on the frame:
//
//   index view   " Help Index " centred on the top edge
//   topic view   the topic's name centred on the top edge; " <F1>Index
//                <Esc>Quit " at the bottom left with hot spots on "<F1>"
//                and "<Esc>"; " PgUp/PgDn for more " at the bottom right,
//                blanked where there is no page in that direction
//   both         a scroll bar on the right edge and a shadow
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "help/help_topics.h"
#include "ui/commands.h"
#include "ui/window.h"

namespace help {

class PagedHelpWindow {
 public:
  // 0, or the toolkit's status why the window cannot be made.
  std::uint16_t Init(ui::Rect inner, const ui::ColourSet& colours, unsigned window_options,
                     std::span<const HelpTopic> topics);
  ui::Window& Frame() { return frame_; }

  void Draw() { frame_.Draw(); }
  // Shows the topic (keeping its page when it shows already) and processes
  // keys until a command: kQuit (Esc), kSelect (a topic chosen in the
  // index, see ChosenTopic) or kClick (a click on the frame outside the
  // scroll bar, for the caller to match against the hot spots). Paging, F1
  // for the index and moving in the index are handled inside.
  ui::Command Process(std::uint16_t topic);
  void Erase() { frame_.Erase(); }

  bool IndexShown() const { return index_shown_; }
  std::uint16_t ChosenTopic() const { return chosen_; }

 private:
  void OpenTopic(std::uint16_t number);
  void ShowTopicView();
  void ShowIndexView();
  ui::Command Command(ui::Command command);
  ui::Command Click();
  ui::Command Choose(int item);
  // To a page of the topic, or an item of the index, kept within bounds.
  void MoveTo(int position);
  void TurnPage(int page);
  void MoveHighlight(int item);
  int PageCount() const { return static_cast<int>(topic_.pages.size()); }
  int LastItem() const { return static_cast<int>(topics_.size()) - 1; }
  int IndexRows() const { return frame_.Inner().Height(); }

  ui::Window frame_;
  std::span<const HelpTopic> topics_;
  HelpTopic topic_{};  // the topic of the topic view
  bool topic_open_ = false;
  std::string missing_page_;  // the text shown for a topic that does not exist
  std::string_view missing_pages_[1];
  int page_ = 0;
  bool index_shown_ = false;
  int highlight_ = 0;    // the index item with the highlight, 0-based
  int first_shown_ = 0;  // the index item on the first row
  std::uint16_t chosen_ = 0;
};

}  // namespace help
