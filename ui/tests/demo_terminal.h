// Runs the toolkit's demo program in the terminal emulator.
#pragma once

#include <string>

#include "tests/support/terminal.h"

namespace uitest {

inline testsupport::Terminal StartDemo(const std::string& scenario, const std::string& term = "xterm-256color") {
  testsupport::Terminal t(testsupport::Options().Term(term));
  t.Start({UI_DEMO, scenario});
  return t;
}

// The report row of the demo, without trailing blanks.
inline std::string Reported(testsupport::Terminal& t, int row = 25) {
  std::string text = t.Text(1, row, 38);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace uitest
