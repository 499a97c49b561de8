// Whether curses can drive the terminal at all, asked of terminfo before the
// screen starts. Kept apart: <term.h> defines a macro for every capability.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace platform {

std::string TerminalProblem() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    if (error == 1) return "it is a hardcopy terminal";
    if (error == -1) return "no terminal description (terminfo) was found";
    return "its type is not known to terminfo";
  }
  // A terminal that cannot be told where to write shows nothing of a
  // full-screen layout.
  const char* move = tigetstr(const_cast<char*>("cup"));
  const bool addressable = move != nullptr && move != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  cur_term = nullptr;
  return addressable ? std::string() : "it cannot move the cursor";
}

}  // namespace platform
