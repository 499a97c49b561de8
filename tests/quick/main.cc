// Sondrix as most whole-program tests run it: the same program, with the
// test seams of quick_program.h in place.
#include "shell/shell.h"
#include "tests/quick/quick_program.h"

int main() {
  quick::InstallTestSeams();
  return shell::RunSondrix();
}
