// Sheets of labels: how many cards a page of the paper holds whole, with
// their marks and the size note, and which label goes in which slot.
//
//   margin | marks | card | card | ... | marks | margin      (across)
//   margin | marks | cards ... | marks | gap | note | margin (down)
//
// Neighbouring cards share their cut line, so a sheet is cut with one
// stroke between them.
#include <algorithm>
#include <cmath>

#include "print/label_pdf.h"

namespace print {
namespace {

constexpr double kNoteGapMm = 2;
constexpr double kFits = 1e-6;  // cards that just fit, fit

struct Grid {
  bool turned;
  int columns, rows;
};

Grid GridOn(const Paper& page, const CardFrame& frame, bool turned) {
  constexpr double edge = kSheetMarginMm + kMarkReachMm;
  const double across = page.width_mm - 2 * edge;
  const double down = page.height_mm - 2 * edge - kNoteGapMm - kSizeNoteHeightMm;
  const int columns = std::max(0, static_cast<int>(std::floor(across / frame.width_mm + kFits)));
  const int rows = std::max(0, static_cast<int>(std::floor(down / frame.height_mm + kFits)));
  return {turned, columns, rows};
}

}  // namespace

Sheet LaySheet(const Paper& paper, std::string_view stream, LabelMarks marks) {
  const CardFrame frame = FrameOf(InterpretLabelStream(stream));
  const Paper turned_paper = {paper.height_mm, paper.width_mm};
  const Grid upright = GridOn(paper, frame, false), turned = GridOn(turned_paper, frame, true);
  Grid grid = turned.columns * turned.rows > upright.columns * upright.rows ? turned : upright;
  if (grid.columns * grid.rows == 0) grid = {false, 1, 1};

  Sheet sheet;
  sheet.page = grid.turned ? turned_paper : paper;
  const double block_width = grid.columns * frame.width_mm, block_height = grid.rows * frame.height_mm;
  // The cards with their marks above and below, and the note under them.
  const double group_height = kMarkReachMm + block_height + kMarkReachMm + kNoteGapMm + kSizeNoteHeightMm;
  const double left = (sheet.page.width_mm - block_width) / 2;
  const double top = (sheet.page.height_mm - group_height) / 2 + kMarkReachMm;
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      sheet.slots.push_back(
          {left + column * frame.width_mm - frame.left_mm, top + row * frame.height_mm - frame.top_mm});
    }
  }
  sheet.extras = {marks, true, (sheet.page.width_mm - kSizeNoteWidthMm) / 2,
                  top + block_height + kMarkReachMm + kNoteGapMm};
  return sheet;
}

std::vector<LabelPage> SheetPages(const Sheet& sheet, std::span<const std::string> streams, bool charset,
                                  std::size_t first_slot) {
  std::vector<LabelPage> pages;
  std::size_t slot = first_slot;
  for (const std::string& stream : streams) {
    if (pages.empty() || slot == sheet.slots.size()) {
      pages.emplace_back();
      if (pages.size() > 1) slot = 0;
    }
    pages.back().push_back({stream, charset, sheet.slots[slot].left_mm, sheet.slots[slot].top_mm});
    ++slot;
  }
  return pages;
}

}  // namespace print
