// Requests to end the program from outside: the terminal going away
// (SIGHUP, or its input at an end) or a kill (SIGTERM, SIGINT, SIGQUIT).
// The signal only raises a flag; the key reader notices it and runs the
// end procedure, so that the program ends through its normal path and
// closes its database.
#pragma once

namespace platform {

using EndProc = void (*)();

// Catches SIGHUP, SIGTERM, SIGINT and SIGQUIT from now on; `proc` runs
// when one arrived and the program next waits for input, once. It should
// not return.
void CatchEndRequests(EndProc proc);
bool EndRequested();
// Asks for the end as those signals do.
void RequestEnd();
// Runs the end procedure when an end was requested; the key reader calls
// this whenever a wait for input is cut short.
void HonourEndRequest();

}  // namespace platform
