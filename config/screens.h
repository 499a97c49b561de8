// The two configuration screens of the main menu, and the settings' saving
// and start-up reading with what they have to tell on the screen. Both
// screens edit PrinterSetup in place on an entry screen, ask for a
// confirmation on F2 and put every byte back on Esc; both end the program
// (exit code 1) when their screen cannot be built.
#pragma once

#include <string>

#include "config/settings.h"

namespace config {

// A notice on a cleared screen, from column 12 of row 7 (long sentences
// broken at blanks), then its pause; nothing for an empty one.
void ShowSettingsNotice(const SettingsNotice& notice);

// WriteSettings into the running program's file (or the user's settings
// file), and its notice on the screen. False when nothing was saved.
bool SaveSettings();
// The same for the program file `program_file` and the user's settings
// file `user_file` (copies, for tests).
bool SaveSettingsInto(const std::string& program_file, const std::string& user_file);

// Start-up: AdoptUserSettings for the running program, and its notice.
void TakeUserSettings();
UserSettingsOutcome TakeUserSettingsFor(const std::string& program_file, const std::string& user_file);

// "Configure printer": the character set, the port and the printer codes;
// saved into the program file when one of them changed.
void PrinterSetupScreen();

// "Filename of database": the base name of the database files. A changed
// name closes the open database and opens (or creates) the one of the new
// name, which is then saved into the program file. When the new one can be
// neither opened nor created the messages say so and the previous database
// and name come back. Returns with a database open; ends the program (exit
// code 0) when the old database cannot be closed, or cannot be opened again.
void DatabaseNameScreen();

}  // namespace config
