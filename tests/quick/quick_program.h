// The seams that make the test build of the program: its pauses cut short,
// its windows opening at once, and its waits for a key told to the harness
// (tests/support/settle_marks.h). The product's own main installs none;
// the tests' probe and demo programs install what suits them.
#pragma once

namespace quick {

// The three below: what the test build of the program installs.
void InstallTestSeams();

// Waits for a key are told to the harness, pings answered.
void TellWaits();
// A pause lasts a fiftieth of its length; its start is told.
void ShortenPauses();
// Windows open and close without their exploding steps.
void OpenWindowsAtOnce();

}  // namespace quick
