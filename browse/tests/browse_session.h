// A copy of the whole program in a scratch folder with a database of tapes
// made beforehand, driven in the terminal emulator from its main menu into
// the browse screen, and the database files it leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tapedb/tape_record.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace browsetest {

// Screen rows of the browse window: its header line, separator, first list
// row; column 2 is the first column of the window.
inline constexpr int HeaderRow = 2;
inline constexpr int SeparatorRow = 3;
inline constexpr int FirstListRow = 4;
inline constexpr int ListRows = 20;

// Tape n of the standard set: "Artist 001" …, dated and titled after n.
tapedb::TapeRecord NumberedTape(int n);
// The artist of tape n.
std::string ArtistOf(int n);

class BrowseSession : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir_;
  testsupport::ProgramSession session_{dir_};
  std::optional<testsupport::Terminal>& term_ = session_.Slot();

  testsupport::Terminal& T() { return *term_; }

  // Makes the database of the scratch folder with these tapes, as records
  // 1, 2, ... in this order, before the program starts.
  void MakeDatabase(const std::vector<tapedb::TapeRecord>& tapes);
  // Tapes 1 … n of the standard set, stored in a shuffled order.
  void MakeNumberedDatabase(int n);
  // Packs the database of the scratch folder and builds its indexes anew.
  void RebuildDatabase();

  // Starts the program and waits for the main menu.
  void StartAtMenu(const std::string& term = "xterm-256color");
  // The same with a copy of the program whose settings name `port` as the
  // printer port (a file of the scratch folder).
  void StartAtMenuWithPort(const std::string& port);
  // Starts a probe program that runs the browse screen on the database.
  void StartProbe(const std::vector<std::string>& args);
  ::testing::AssertionResult BackAtMenu();
  // "Browse database" from the menu, until the list shows.
  ::testing::AssertionResult OpenBrowser();
  void Quit();
  // A left click, the mouse pointer then moved to the bottom-right corner.
  void ClickAt(int col, int row);

  // Waits until the browser shows artist `artist` highlighted in list row
  // `place` (1 … 20) and the screen is quiet.
  ::testing::AssertionResult Highlighted(int place, const std::string& artist);
  // Waits until the screen is quiet with this text at (col, row).
  ::testing::AssertionResult Shows(int col, int row, const std::string& utf8);
  // The artist shown in a list row at offset 0 (trailing blanks cut).
  std::string ArtistInRow(int place);

  // The live tapes of the database files, in record order, as their artists.
  std::vector<std::string> StoredArtists();
  // The database files, to compare before and after.
  std::string DatabaseFiles();
};

}  // namespace browsetest
