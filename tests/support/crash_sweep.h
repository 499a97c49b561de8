// Crash sweeps: a piece of work run in child processes that are killed
// (SIGKILL) at each of its file-changing calls in turn, and part way
// through its writes, through the file layer's crash seam
// (platform/crash_point.h). After each kill the test looks at the files the
// child left, as the next start of the program would find them.
//
//   const auto calls = testsupport::ChangingCallsOf(work);
//   for (const testsupport::Kill& kill : testsupport::KillPoints(calls)) {
//     Reset();
//     const testsupport::Run run = testsupport::RunKilledAt(kill, work);
//     ASSERT_TRUE(run.killed) << kill;
//     Check(run.marks);
//   }
//
// The work reports how far it got with Mark(): marks travel through a pipe,
// outside the file layer, so they are neither counted nor killed.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "platform/crash_point.h"

namespace testsupport {

// Where a child is killed: at the call-th file-changing call (1 = the
// first), after `bytes_through` of its bytes reached the file (0: before
// the call runs).
struct Kill {
  uint64_t call;
  uint32_t bytes_through;
  platform::ChangingCall what;
};
std::ostream& operator<<(std::ostream& os, const Kill& kill);

// The file-changing calls of the work, run to its end in a child process.
std::vector<platform::ChangingCall> ChangingCallsOf(const std::function<void()>& work);

// Before every call; and inside each write of more than one byte: after
// its first byte, at the first 4 KiB boundary of the file it crosses (where
// the system itself cuts a write short when the process is killed) or else
// half way, and before its last byte.
std::vector<Kill> KillPoints(const std::vector<platform::ChangingCall>& calls);

struct Run {
  bool killed = false;          // died by SIGKILL
  bool finished = false;        // returned from the work (threw nothing)
  std::vector<uint32_t> marks;  // what the work had reported by then
};
// Runs the work in a child process killed at `kill`.
Run RunKilledAt(const Kill& kill, const std::function<void()>& work);
// Runs the work in a child process, as the next start of the program after
// a kill: apart from the files, nothing of this process's run is changed.
Run RunInChild(const std::function<void()>& work);

// Called by the work in the child: reports a step to the parent.
void Mark(uint32_t step);

}  // namespace testsupport
