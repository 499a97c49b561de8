// The browser: "Browse database", a full-screen list of every tape in artist
// order, one line per tape wider than the screen and scrolled sideways, with
// delete, update, print and add on function keys and the mouse. The list is
// the browser engine (browser.h) on the artist index, its keys the browser
// key table (key_table.h).
#pragma once

#include <cstdint>
#include <string>

#include "browse/browser.h"
#include "tapedb/tape_record.h"

namespace browse {

// Runs the browse screen until Esc (or until the last tape is deleted).
// `current_tape` holds the tape the browser read last; `charset` is handed
// to label printing. Called only when the database holds a tape.
void BrowseTapes(tapedb::TapeRecord& current_tape, bool charset);

// A tape as one row: its texts in columns of 18, 7, 7, 55, 55 and 55
// characters with a 0xB3 between them, 202 characters in all.
void BuildTapeRow(BrowseRow& row, int index, const void* rec, std::uint16_t rec_len);

// The column header line above the rows and the separator line under it,
// 202 characters each, their bars where the rows have theirs.
const std::string& TapeHeaderLine();
const std::string& TapeSeparatorLine();

// The horizontal offset shows the last column of a row at the window's edge.
inline constexpr std::int16_t MaxTapeRowOffset = 124;

}  // namespace browse
