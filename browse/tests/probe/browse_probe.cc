// A test-only program that runs the browse screen on the database SONDRIX
// of the current folder, optionally with file operations failing, and
// reports on row 1 when the screen has returned.
//
//   browse_probe                              the screen alone
//   browse_probe FILE OP NTH ERRNO [from]     the NTH OP (read or write) on
//                                             FILE failing with ERRNO; with
//                                             "from" every one from then on
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "browse/browse.h"
#include "platform/iofault.h"
#include "records/records.h"
#include "tapedb/tapedb.h"
#include "tests/quick/quick_program.h"
#include "ui/ui.h"

namespace {

void Report(std::string_view text) {
  std::string line(text);
  line.resize(80, ' ');
  ui::WriteAt(1, 1, line, 0x07);
  ui::Refresh();
}

bool ArmFault(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  if (args.size() < 4 || (args[1] != "read" && args[1] != "write")) return false;
  const platform::IoOp op = args[1] == "read" ? platform::IoOp::Read : platform::IoOp::Write;
  const auto nth = static_cast<std::uint32_t>(std::stoul(args[2]));
  platform::RecordIo(true);
  if (args.size() > 4 && args[4] == "from") {
    platform::FailIoFrom(args[0], op, nth, std::stoi(args[3]));
  } else {
    platform::FailIo(args[0], op, nth, std::stoi(args[3]));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quick::InstallTestSeams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!ui::StartScreen()) return 3;
  ui::SetTextAttr(0x17);
  ui::ClearWindow();
  tapedb::SetReporter(&records::TapeScreenReporter());
  tapedb::InitTapeCache();
  tapedb::OpenTapeDatabase("SONDRIX");
  if (!ArmFault(args)) {
    ui::EndScreen();
    std::fprintf(stderr, "usage: browse_probe [FILE read|write NTH ERRNO [from]]\n");
    return 2;
  }
  tapedb::TapeRecord tape{};
  browse::BrowseTapes(tape, false);
  platform::RecordIo(false);
  const bool closed = tapedb::CloseTapeDatabase();
  Report(closed ? "returned, closed" : "returned, not closed");
  ui::ReadKey();
  ui::EndScreen();
  return 0;
}
