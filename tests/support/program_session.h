// One run of the whole program as a test starts it: a copy in a scratch
// folder (its settings block naming a printer port if the test wants),
// started in the terminal harness and brought to the main menu.
//
//   testsupport::ScratchDir dir;
//   testsupport::ProgramSession session(dir);
//   ASSERT_TRUE(session.StartAtMenu());
//   session.T().Char('B');
//   ASSERT_TRUE(session.Quit());
//
// Sessions run the program's test build unless told otherwise: the same
// program with its pauses cut short, its windows opening at once, and its
// waits for a key told to the harness, so that WaitForQuiet waits for the
// program instead of for a stretch of quiet. Build::kReal runs the program
// itself, with every real pause.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scratch.h"
#include "tests/support/terminal.h"

namespace testsupport {

enum class Build { kQuick, kReal };

// The test build, built with the tests; throws when it is missing.
std::string QuickSondrixBinary();
std::string BinaryOf(Build build);

class ProgramSession {
 public:
  explicit ProgramSession(const ScratchDir& dir, Build build = Build::kQuick);
  // The build that Install copies from now on.
  void SetBuild(Build build) { build_ = build; }

  // Copies the program into the folder as "sondrix", its settings block
  // naming `port` as the printer port when one is given, and returns the
  // copy's path. Start does it when the folder has no copy yet.
  std::string Install(const std::string& port = "");
  // Starts the copy of the folder in a new terminal (ending the one before),
  // in the folder unless the options name another: after a run that saved
  // settings, the copy starts with them.
  void Start(Options options = {});
  // The title screen, then any key: the main menu.
  ::testing::AssertionResult PassTitleScreen();
  // Waits until the main menu shows and takes keys.
  ::testing::AssertionResult AtMenu();
  ::testing::AssertionResult StartAtMenu(Options options = {});
  // "Quit program" and exit code 0.
  ::testing::AssertionResult Quit();

  // What the program wrote on the normal terminal after it left its own
  // screen, without control sequences and carriage returns (the terminal
  // adds one to every line end); "(the screen was not left)" when it did not.
  std::string NormalTerminalText();

  Terminal& T() { return *term_; }
  // The terminal of the run, for a fixture that also starts other programs
  // in it.
  std::optional<Terminal>& Slot() { return term_; }
  std::string Program() const;

 private:
  const ScratchDir& dir_;
  Build build_;
  std::optional<Terminal> term_;
};

}  // namespace testsupport
