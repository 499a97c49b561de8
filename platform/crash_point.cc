#include "platform/crash_point.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

struct CrashPlan {
  bool watching = false;
  std::vector<ChangingCall> calls;
  uint64_t crash_at = 0;  // 0: none planned
  uint32_t bytes_through = 0;
};

// Never destroyed: files are still closed and written at program exit.
CrashPlan& Plan() {
  static auto* plan = new CrashPlan;
  return *plan;
}

struct StallPlan {
  bool planned = false;
  IoOp op = IoOp::Create;
  std::string name;
  bool after = false;
  bool due = false;  // the call it comes after has run
  int reached = -1;
  int resume = -1;
};

StallPlan& Stall() {
  static auto* stall = new StallPlan;
  return *stall;
}

void StallIfDue(IoOp op, std::string_view name) {
  StallPlan& stall = Stall();
  if (!stall.planned) return;
  const bool matches = op == stall.op && name == stall.name;
  if (!stall.due) {
    if (!matches) return;
    if (stall.after) {
      stall.due = true;
      return;
    }
  }
  stall.planned = false;
  const char byte = 1;
  char back = 0;
  while (::write(stall.reached, &byte, 1) < 0 && errno == EINTR) {
  }
  while (::read(stall.resume, &back, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void PlanStall(IoOp op, std::string_view name, bool after, int reached, int resume) {
  Stall() = StallPlan{true, op, std::string(name), after, false, reached, resume};
}

void WatchChangingCalls(bool on) {
  Plan() = CrashPlan{};
  Plan().watching = on;
}

const std::vector<ChangingCall>& ChangingCalls() { return Plan().calls; }

void PlanCrash(uint64_t nth, uint32_t bytes_through) {
  CrashPlan& plan = Plan();
  plan.crash_at = nth == 0 ? 0 : plan.calls.size() + nth;
  plan.bytes_through = bytes_through;
}

bool CrashDue(IoOp op, std::string_view name, int64_t position, uint32_t& through) {
  StallIfDue(op, name);
  CrashPlan& plan = Plan();
  if (!plan.watching) return false;
  plan.calls.push_back({op, std::string(name), position, through});
  if (plan.calls.size() != plan.crash_at) return false;
  through = std::min(through, plan.bytes_through);
  return true;
}

void Crash() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();  // SIGKILL cannot be caught; it arrives before this
}

}  // namespace platform
