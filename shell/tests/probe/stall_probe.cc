// A test-only copy of the program (the test build's seams in place) that
// stops at one file-changing call until the test lets it go, to hold a
// race's window open while a second copy starts:
//
//   stall_probe OP FILE BEFORE|AFTER REACHED RESUME
//
// OP is create, write, erase or rename; at the first such call on FILE
// (or at the first changing call after it) the program writes a byte to
// the FIFO REACHED and waits for one from the FIFO RESUME.
#include <fcntl.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platform/crash_point.h"
#include "shell/shell.h"
#include "tests/quick/quick_program.h"

int main(int argc, char** argv) {
  const std::map<std::string_view, platform::IoOp> ops = {{"create", platform::IoOp::Create},
                                                          {"write", platform::IoOp::Write},
                                                          {"erase", platform::IoOp::Erase},
                                                          {"rename", platform::IoOp::Rename}};
  if (argc != 6 || !ops.contains(argv[1])) {
    std::fprintf(stderr, "usage: stall_probe OP FILE BEFORE|AFTER REACHED RESUME\n");
    return 2;
  }
  // Read and write, so that neither open waits for the test's end.
  const int reached = ::open(argv[4], O_RDWR | O_CLOEXEC);
  const int resume = ::open(argv[5], O_RDWR | O_CLOEXEC);
  if (reached < 0 || resume < 0) return 2;
  platform::PlanStall(ops.at(argv[1]), argv[2], std::string_view(argv[3]) == "AFTER", reached, resume);
  quick::InstallTestSeams();
  return shell::RunSondrix();
}
