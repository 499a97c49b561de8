#include "tapedb/reporter.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tapedb {
namespace {

class StandardErrorReporter final : public Reporter {
 public:
  void WriteLine(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
  void ClearWindow() override {}
  void NormalCursor() override {}
  void EndProgram(int exit_code) override { std::exit(exit_code); }
};

StandardErrorReporter default_reporter;
Reporter* current_reporter = &default_reporter;

}  // namespace

Reporter* SetReporter(Reporter* reporter) {
  return std::exchange(current_reporter, reporter != nullptr ? reporter : &default_reporter);
}

Reporter& CurrentReporter() { return *current_reporter; }

void WriteLine(std::string_view line) { current_reporter->WriteLine(line); }

void EndProgram(int exit_code) {
  current_reporter->EndProgram(exit_code);
  // A reporter that returns must not let a fatal path go on.
  std::exit(exit_code);
}

}  // namespace tapedb
