// Where this layer's messages go and how it ends the program. The layer
// itself knows no screen: the shell installs the screen's reporter at
// start-up, tests and the command-line tool their own.
#pragma once

#include <string_view>

namespace tapedb {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // One line of the plain text output.
  virtual void WriteLine(std::string_view line) = 0;
  // Clears the text window before a fatal message.
  virtual void ClearWindow() = 0;
  // Gives the cursor its normal shape, before the end after a failed open.
  virtual void NormalCursor() = 0;
  // Puts the lines written so far before the user, for a notice that stands
  // a moment before the program goes on.
  virtual void ShowLines() {}
  // Ends the program; should not return (if it does, std::exit follows).
  virtual void EndProgram(int exit_code) = 0;
};

// Installs `reporter` and returns the one before; nullptr installs the
// default, which writes each line to standard error and ends with std::exit.
Reporter* SetReporter(Reporter* reporter);
Reporter& CurrentReporter();

// The layer's own lines and fatal ends, through the current reporter.
void WriteLine(std::string_view line);
[[noreturn]] void EndProgram(int exit_code);

}  // namespace tapedb
