// A test-only program that runs one screen of the tape editing at a time,
// chosen by the first argument, and reports its outcome on row 1.
//
//   records_probe confirm              the confirmation, again after each answer
//   records_probe store OP NTH ERRNO   OP (add, edit or delete) on the database
//                                      SONDRIX of the current folder, with the
//                                      NTH write to its data file failing
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "help/help.h"
#include "platform/iofault.h"
#include "records/records.h"
#include "tapedb/tapedb.h"
#include "tests/quick/quick_program.h"
#include "ui/ui.h"

namespace {

using Args = std::vector<std::string>;

void Report(std::string_view text) {
  std::string line(text);
  line.resize(80, ' ');
  ui::WriteAt(1, 1, line, 0x07);
  ui::Refresh();
}

int Confirm(const Args&) {
  // The screens that ask for it have readied the dialogs' help.
  ui::DialogCommands().SetHelpProc(help::ShowHelp);
  for (int n = 1;; ++n) {
    const bool ok = ui::ConfirmFinishedEditing(help::topic::kDialogButtons);
    Report("answer " + std::to_string(n) + ": " + (ok ? "ok" : "cancel"));
  }
}

const std::map<std::string, void (*)(tapedb::TapeRecord&), std::less<>> kStores = {
    {"add", records::AddNewTape},
    {"edit", records::EditTapeBySearch},
    {"delete", records::DeleteTapeBySearch},
};

int Store(const Args& args) {
  if (args.size() != 3 || !kStores.contains(args[0])) return 2;
  tapedb::SetReporter(&records::TapeScreenReporter());
  tapedb::InitTapeCache();
  tapedb::OpenTapeDatabase("SONDRIX");
  platform::RecordIo(true);
  platform::FailIo("SONDRIX.DAT", platform::IoOp::Write, static_cast<std::uint32_t>(std::stoul(args[1])),
                   std::stoi(args[2]));
  tapedb::TapeRecord tape{};
  kStores.at(args[0])(tape);
  platform::RecordIo(false);
  const bool closed = tapedb::CloseTapeDatabase();
  Report(std::string(records::EditCancelled ? "cancelled" : "not cancelled") + (closed ? ", closed" : ", not closed"));
  ui::ReadKey();
  return 0;
}

const std::map<std::string, std::function<int(const Args&)>, std::less<>> kScenarios = {
    {"confirm", Confirm},
    {"store", Store},
};

}  // namespace

int main(int argc, char** argv) {
  quick::InstallTestSeams();
  const auto it = kScenarios.find(argc > 1 ? std::string_view(argv[1]) : std::string_view());
  if (it == kScenarios.end()) {
    std::fprintf(stderr, "no such scenario\n");
    return 2;
  }
  if (!ui::StartScreen()) return 3;
  ui::SetTextAttr(0x17);
  ui::ClearWindow();
  const int code = it->second(Args(argv + 2, argv + argc));
  ui::EndScreen();
  return code;
}
