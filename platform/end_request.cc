#include "platform/end_request.h"

#include <csignal>
#include <cstdlib>

namespace platform {
namespace {

volatile std::sig_atomic_t end_requested = 0;
EndProc end_proc = nullptr;

void OnEndSignal(int) { end_requested = 1; }

}  // namespace

void CatchEndRequests(EndProc proc) {
  end_proc = proc;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for a key returns at once so the flag is seen.
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool EndRequested() { return end_requested != 0; }

void HonourEndRequest() {
  if (end_requested == 0) return;
  end_requested = 0;
  if (end_proc != nullptr) end_proc();
  std::exit(0);
}

}  // namespace platform
