// Runs the toolkit's demo program in the terminal emulator and reads what
// it reports.
#pragma once

#include <string>

#include "tests/support/terminal.h"

namespace uitest {

inline testsupport::Terminal StartDemo(const std::string& scenario, const std::string& term = "xterm-256color") {
  testsupport::Terminal t(testsupport::Options().Term(term));
  t.Start({UI_DEMO, scenario});
  return t;
}

// Text of a row from a column, without trailing blanks.
inline std::string TextAt(testsupport::Terminal& t, int col, int row, int width) {
  std::string text = t.Text(col, row, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Waits until the report (columns 1-38 of a row) reads `text`.
inline ::testing::AssertionResult Reports(testsupport::Terminal& t, const std::string& text, int row = 25, int col = 1,
                                          int width = 38) {
  if (t.WaitFor([&] { return TextAt(t, col, row, width) == text; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "report \"" << text << "\" not seen; row " << row << " reads \""
                                       << TextAt(t, col, row, width) << "\"\n"
                                       << t.Dump();
}

}  // namespace uitest
