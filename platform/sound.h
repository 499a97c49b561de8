// The error response: a tone of 700 Hz for 100 ms where the terminal is the
// Linux console, the terminal's own bell everywhere else.
#pragma once

namespace platform {

void ErrorBell();

}  // namespace platform
