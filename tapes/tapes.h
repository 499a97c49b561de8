// sondrix-tapes: the collection out of the program and back in, without
// opening it: export, import, check, find and labels by the sheet.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"

namespace tapes {

// Runs the tool on its arguments (args[0] is the program's name), writing
// what it makes to `out` and what it reports to `err`. Returns the exit
// code: 0 done, 1 failed, 2 bad usage.
int RunTapes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Reserves the engine's page cache, once a process, as the program's
// start-up does; RunTapes does it before its first command.
void ReserveTapeCache();

// The settings block of the `sondrix` program file beside this program; a
// new program file's settings when there is none.
config::SettingsBlock SettingsOfProgram();

// The database the commands use when none is named: the one named in the
// settings block of the `sondrix` program file beside this program, else
// "SONDRIX".
std::string DefaultDatabaseName();

}  // namespace tapes
