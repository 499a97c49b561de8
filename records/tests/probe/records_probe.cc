// A test-only program that runs one screen of the tape editing at a time,
// chosen by the first argument, and reports its outcome on row 1.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "records/records.h"
#include "ui/ui.h"

namespace {

void Report(std::string_view text) {
  std::string line(text);
  line.resize(80, ' ');
  ui::WriteAt(1, 1, line, 0x07);
  ui::Refresh();
}

// Asks again after every answer, numbering the answers.
int Confirm() {
  for (int n = 1;; ++n) {
    const bool ok = records::ConfirmFinishedEditing();
    Report("answer " + std::to_string(n) + ": " + (ok ? "ok" : "cancel"));
  }
}

const std::map<std::string, std::function<int()>, std::less<>> kScenarios = {
    {"confirm", Confirm},
};

}  // namespace

int main(int argc, char** argv) {
  const auto it = kScenarios.find(argc > 1 ? std::string_view(argv[1]) : std::string_view());
  if (it == kScenarios.end()) {
    std::fprintf(stderr, "no such scenario\n");
    return 2;
  }
  if (!ui::StartScreen()) return 3;
  ui::SetTextAttr(0x17);
  ui::ClearWindow();
  const int code = it->second();
  ui::EndScreen();
  return code;
}
