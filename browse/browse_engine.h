// Inside the browser engine: the state of one Browse call, shared by the
// entry and main loop (browser.cc), the page steps (page_steps.cc) and the
// vertical scroll bar with the mouse clicks (vertical_bar.cc).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "browse/browser.h"
#include "ui/screen.h"

namespace browse::detail {

// Above the record number of any entry: with a key, the place after all of
// that key's entries.
inline constexpr std::int32_t AboveEveryRecord = 0x0FFFFFFF;

// A key operation's outcome after the retry rule.
enum class KeyStep { Found, None, Fault };

// The arguments of Browse, in and out.
struct BrowseCall {
  isam::Fileblock fb;
  int index;
  std::string low;
  std::string high;
  int start_row;
  int rows;
  std::int16_t& selected_row;
  std::int16_t& offset;
  void* rec;
  std::uint16_t& rec_len;
  std::int32_t& ref_nr;
  std::string& key;
  BrowseCommand& command;
  const BuildRowProc& build_row;
  const ShowRowProc& show_row;
};

// Where the vertical scroll bar stands on the screen.
struct BarGeometry {
  int up_row = 0;
  int first_track = 0;
  int last_track = 0;
  int down_row = 0;
};

class BrowseEngine {
 public:
  explicit BrowseEngine(BrowseCall& call);
  std::uint16_t Run();

 private:
  // browser.cc
  std::uint16_t Enter();
  void KeepKeyInRange();
  std::uint16_t FindRangeEnds();
  std::uint16_t FirstPage();
  std::uint16_t MainLoop();
  std::optional<std::uint16_t> ApplyCommand(BrowseCommand& command);
  bool AtFirst() const;
  bool AtLast() const;
  void MoveHighlight(int place);
  std::optional<std::uint16_t> ShowBuiltPage();
  std::optional<std::uint16_t> ToFirst();
  std::optional<std::uint16_t> ToLast();
  std::optional<std::uint16_t> PageUp();
  std::optional<std::uint16_t> PageDown();
  std::optional<std::uint16_t> Up();
  std::optional<std::uint16_t> Down();
  std::optional<std::uint16_t> Choose();
  std::uint16_t Redraw();
  void Leave();
  std::uint16_t ReadKey();

  // page_steps.cc
  KeyStep Find(BrowseRow& row, std::int16_t direction);
  KeyStep Search(BrowseRow& row);
  KeyStep Next(BrowseRow& row);
  KeyStep Prev(BrowseRow& row);
  bool InRange(std::string_view key) const;
  KeyStep FirstOfRange(BrowseRow& temp);
  KeyStep LastOfRange(BrowseRow& temp);
  void ClearPage();
  int UsedRows() const;
  void InsertAtTop(const BrowseRow& row);
  void AppendRow(const BrowseRow& row);
  void TakeCurrentRow();
  std::uint16_t FillFromFirst();
  std::uint16_t FillFromLast();
  std::uint16_t PlaceKeyAt(int a);
  std::uint16_t FillFromKey(std::string key, std::int32_t ref_nr);
  std::uint16_t ScrollBack(int n, int& moved);
  std::uint16_t ScrollForward(int n, int& moved);
  std::uint16_t RefreshPage(bool keep);
  std::uint16_t BuildPageRows();
  std::uint16_t RebuildAround(int a);
  void ShowPage();
  void ShowRow(int place, bool highlighted);

  // vertical_bar.cc
  bool BarShown() const;
  void PlaceBar();
  void DrawBar();
  void FindSliderRange();
  int SliderRow();
  void MoveSlider(int row);
  void UpdateSlider();
  std::optional<int> EvaluateClick(BrowseCommand& command);
  void BarClick(int col, int row, BrowseCommand& command);
  void SliderClick(int row, BrowseCommand& command);

  BrowseCall& call_;
  BrowserSettings& settings_;
  int rows_ = MaxBrowseRows;
  std::array<BrowseRow, MaxBrowseRows + 1> page_;  // rows 1 … rows_
  int cur_row_ = 1;
  int edge_step_ = MaxBrowseRows / 2;
  std::int32_t first_ref_ = 0;
  std::int32_t last_ref_ = 0;
  BarGeometry bar_;
  std::uint16_t low_pos_ = 0;
  std::uint16_t high_pos_ = 0;
  int slider_row_ = 0;
  bool seq_search_was_on_ = false;
  bool seq_search_set_ = false;
  std::uint8_t saved_attr_ = 0;
  ui::CursorShape saved_cursor_ = ui::CursorShape::kNormal;
  bool mouse_was_shown_ = false;
};

// Every row of a page is drawn while the mouse pointer is hidden.
class MouseHidden {
 public:
  explicit MouseHidden(bool hide);
  ~MouseHidden();
  MouseHidden(const MouseHidden&) = delete;
  MouseHidden& operator=(const MouseHidden&) = delete;

 private:
  bool restore_;
};

}  // namespace browse::detail
