#include "tapedb/program_end.h"

#include <cstdlib>
#include <utility>

#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

void ExitProgram(int exit_code) { std::exit(exit_code); }

ProgramEnder current_ender = ExitProgram;

}  // namespace

ProgramEnder SetProgramEnder(ProgramEnder ender) {
  return std::exchange(current_ender, ender != nullptr ? ender : ExitProgram);
}

void EndProgram(int exit_code) {
  current_ender(exit_code);
  // An ender that returns must not let a fatal path go on.
  std::exit(exit_code);
}

}  // namespace tapedb
