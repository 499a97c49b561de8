// The seams that make the test build of the program: its pauses cut short,
// its windows opening at once, and its waits for a key told to the harness
// (tests/support/settle_marks.h). The product's own main installs none.
#pragma once

namespace quick {

void InstallTestSeams();

}  // namespace quick
