// The terminal given back when the program dies of a crash signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): the handler writes what
// curses would write at its end and puts back the terminal's modes, with
// async-signal-safe calls only, then lets the signal end the process as it
// would have: the action there before takes it (the same status, a core
// where the system makes one, a sanitizer's report in a test build). Nothing
// else is done on that path: the database is left to the next start's
// repair. Used by terminal.cc while the screen is started.
#pragma once

namespace platform::detail {

// Takes the terminal's modes as they are before curses changes them.
void KeepModesForCrash(int fd);
// Arms the handlers once curses runs (its end sequences are known then);
// the mouse modes are switched off too when `mouse` is on.
void ArmCrashRestore(bool mouse);
// Puts the handlers that were there before back.
void DisarmCrashRestore();

}  // namespace platform::detail
