// Requests to end the program from outside: the terminal going away
// (SIGHUP) or a polite kill (SIGTERM). The signal only raises a flag; the
// key reader notices it and runs the end procedure, so that the program
// ends through its normal path and closes its database.
#pragma once

namespace platform {

using EndProc = void (*)();

// Catches SIGHUP and SIGTERM from now on; `proc` runs when one arrived and
// the program next waits for input. It should not return.
void CatchEndRequests(EndProc proc);
bool EndRequested();
// Runs the end procedure when an end was requested; the key reader calls
// this whenever a wait for input is cut short.
void HonourEndRequest();

}  // namespace platform
