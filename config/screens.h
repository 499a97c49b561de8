// The two configuration screens of the main menu. Both edit PrinterSetup in
// place on an entry screen, ask for a confirmation on F2 and put every byte
// back on Esc; both end the program (exit code 1) when their screen cannot
// be built.
#pragma once

namespace config {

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
