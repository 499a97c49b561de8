// The file layer's seam for crash tests: the process is killed (SIGKILL)
// at a chosen file-changing call (a create, write, erase or rename), the
// way the system would kill it there; a write can first let part of its
// bytes reach the file. It is off unless a test switches it on; the program
// never does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/iofault.h"

namespace platform {

// One file-changing call: its kind, file, position and bytes asked for.
struct ChangingCall {
  IoOp op;
  std::string name;
  int64_t position;
  uint32_t bytes;
};

// Starts counting file-changing calls from zero and keeping each of them
// (on), or stops (off). A planned crash is forgotten either way.
void WatchChangingCalls(bool on);
// The calls seen since counting started.
const std::vector<ChangingCall>& ChangingCalls();

// The nth file-changing call from now on (1 = the next) kills the process:
// before it runs, or, for a write, once its first `bytes_through` bytes
// (at most all of them) have reached the file.
void PlanCrash(uint64_t nth, uint32_t bytes_through);

// Called by the file layer before each file-changing call. True when the
// process is to die at this one: `through` (in: the bytes asked for) then
// holds how many of them reach the file first, and the caller writes them
// and calls Crash().
bool CrashDue(IoOp op, std::string_view name, int64_t position, uint32_t& through);

// Holds a race's window open: the first file-changing call of kind `op`
// on the file `name` from now on (with `after`, the first changing call
// after that one) writes a byte to the descriptor `reached` and waits for
// one from `resume` before it runs. Once; off unless a test plans it.
void PlanStall(IoOp op, std::string_view name, bool after, int reached, int resume);
[[noreturn]] void Crash();

}  // namespace platform
