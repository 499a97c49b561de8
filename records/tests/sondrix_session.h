// A copy of the whole program in a scratch folder, driven in the terminal
// emulator from its main menu, and the database files it leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tapedb/tape_record.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace recordstest {

// A text (UTF-8) expected on the screen from a cell.
struct ScreenText {
  int col, row;
  std::string_view text;
};

class SondrixSession : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir_;
  testsupport::ProgramSession session_{dir_};
  std::optional<testsupport::Terminal>& term_ = session_.Slot();

  testsupport::Terminal& T() { return *term_; }

  // Starts the program and waits for the main menu.
  void StartAtMenu(const std::string& term = "xterm-256color");
  // Waits until the main menu takes keys again.
  ::testing::AssertionResult BackAtMenu();
  // Chooses a menu item by its letter.
  void Choose(char letter);
  // "Quit program" and exit code 0.
  void Quit();
  // What the program wrote on the normal terminal after it gave the screen
  // back (raw bytes).
  std::string AfterTheScreen();

  // Each text at its cell.
  void ExpectTexts(std::initializer_list<ScreenText> texts);

  // "Print label" shows " Print Error ": there is no tape to print.
  void ExpectNothingToPrint();

  // Waits for the tape form to be drawn.
  void WaitForTapeForm();
  // "Add a new record" up to the form with the cursor in "Date Recorded".
  void OpenAddForm();
  // F2 and Ok in the confirmation.
  void Accept();

  // Record `rec` of the data file (all its bytes), or "" past the end.
  std::string DataRecord(int rec);
  std::int32_t DataHeaderField(std::size_t offset);
  // The index file holds the key (as a counted string).
  bool IndexHolds(std::string_view key);
  // The tape stored as record `rec`.
  tapedb::TapeRecord StoredTape(int rec);

  // Makes the database of the scratch folder with these tapes, as records
  // 1, 2, ... in this order, before the program starts.
  void MakeDatabase(const std::vector<tapedb::TapeRecord>& tapes);
  // Both database files, to compare before and after.
  std::string DatabaseFiles();
};

// The bytes of a tape as the data file holds them.
std::string Bytes(const tapedb::TapeRecord& tape);

// A tape as the form makes it from a blank one: the values in every field
// stand after the bytes the blank tape had.
tapedb::TapeRecord BlankTape();
// A blank tape with these texts and a first track on each side.
tapedb::TapeRecord TapeOf(std::string_view artist, std::string_view side_a, std::string_view side_b);

}  // namespace recordstest
