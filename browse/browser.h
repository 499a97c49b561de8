// The browser engine: one index of a Fileblock as a scrolling list of up to
// 20 rows between a low and a high key. It reads the records of the rows it
// shows, has a caller's routine turn each into a row's text and another
// show it, moves a highlight, pages through the index, draws a vertical
// scroll bar and evaluates mouse clicks, until a command hands the
// highlighted row back to the caller.
//
// Only one page is ever held; every movement steps through the index from
// the key of a row at the page's edge, never from the start of the index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "browse/key_table.h"
#include "isam/isam.h"

namespace browse {

// Results of Browse.
inline constexpr std::uint16_t BrowseDone = 0;         // a command ended it
inline constexpr std::uint16_t BrowseRangeEmpty = 1;   // no key in the range
inline constexpr std::uint16_t BrowseEngineError = 2;  // IsamStatus tells which

inline constexpr int MinBrowseRows = 4;
inline constexpr int MaxBrowseRows = 20;

// One row of the page.
struct BrowseRow {
  std::string Key;
  // The record number of the key: 0 for an empty row, -1 while its record
  // cannot be read (a temporary error).
  std::int32_t RefNr = 0;
  std::string Text;  // at most 210 characters
};

// Fills row.Text from the row's record.
using BuildRowProc = std::function<void(BrowseRow& row, int index, const void* rec, std::uint16_t rec_len)>;
// Shows a row at its place (1 … Rows) of the page; may clamp the offset.
using ShowRowProc = std::function<void(const BrowseRow& row, int index, int place, int start_row, bool highlighted,
                                       std::int16_t& offset)>;
// Asked for help: the request kind (99), the Fileblock, the help topic.
using BrowseHelpHook = std::function<void(std::uint8_t kind, isam::Fileblock fb, std::uint16_t topic)>;
// A click outside the list: its screen column and row, and the command.
using OutsideClickHook = std::function<void(int col, int row, BrowseCommand& command)>;

inline constexpr std::uint8_t BrowseHelpKind = 99;

// The vertical scroll bar, written straight to the screen.
struct VerticalScrollBar {
  bool On = true;
  int Column = 80;
  std::uint8_t UpArrow = 0x18, DownArrow = 0x19, Track = 0xB0, Slider = 0xB2;
  std::uint8_t Attr = 0x07;
};

// Program-wide settings of the engine; they keep their values between calls.
struct BrowserSettings {
  int RetryCount = 50;          // tries of a key operation while the error is temporary
  bool RangeEndChecks = false;  // know the range's ends, so that moves at an end stay put
  int EdgeStep = 0;             // keys scrolled at the page's edge; 0 or above Rows: Rows / 2
  bool ReadRecords = true;      // read each row's record before building its text
  bool MouseSupport = false;    // the scroll bar, and clicks among the keys
  VerticalScrollBar Bar;
  bool ArrowsPage = false;     // arrow clicks page instead of stepping a row
  bool SliderRelative = true;  // slider positions relative to the range's ends
  std::uint16_t PositionScale = 10000;
  int RowClickFirstCol = 1, RowClickLastCol = 79;  // screen columns a row click may hit
  bool RedrawFromTop = false;                      // set by a slider click for the next redraw only
  BrowseHelpHook Help;
  std::uint16_t HelpTopic = 0;
  OutsideClickHook OutsideClick;
  KeyReader ReadKey;  // empty: the keyboard (and mouse buttons, with mouse support)
};
extern BrowserSettings BrowseSettings;

// Shows index `index` of `fb` between `low` and `high` (at most 55
// characters each) on `rows` rows (4 … 20) from window row `start_row`.
// In and out: the row at which `key` and `ref_nr` are to appear (0: start
// the page with them), the horizontal offset, and the command to carry out
// first (BKnone for none). On return with BrowseDone they hold the highlighted
// row, its key and record number and the command that ended it, and `rec`
// (which must hold a record of the Fileblock) holds its record. Otherwise
// the command is as it was handed in.
std::uint16_t Browse(isam::Fileblock fb, int index, std::string_view low, std::string_view high, int start_row,
                     int rows, std::int16_t& selected_row, std::int16_t& offset, void* rec, std::uint16_t& rec_len,
                     std::int32_t& ref_nr, std::string& key, BrowseCommand& command, const BuildRowProc& build_row,
                     const ShowRowProc& show_row);

}  // namespace browse
