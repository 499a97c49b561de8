// The application shell: start-up, the title screen, the main menu with its
// dispatch, and shutdown.
#pragma once

#include "tapedb/tape_record.h"
#include "ui/textout.h"

namespace shell {

// The one tape buffer of the program: add, update, delete and browse fill
// it, "Print label" prints it when CanPrint is set.
extern tapedb::TapeRecord CurrentTape;
extern bool CanPrint;
// The working copy of the character-set setting that label printing reads.
extern bool CharsetFlag;

// The whole program: start-up, the main menu until "Quit program", and
// shutdown. Returns the exit code.
int RunSondrix();

void ShowTitleScreen();
void RunMainMenu();

// What every screen does when one of its toolkit objects cannot be made.
using ui::FailScreenInit;

}  // namespace shell
