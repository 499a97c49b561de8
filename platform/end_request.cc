#include "platform/end_request.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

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
  // The terminal's own Ctrl-C and Ctrl-\ are keys while the screen runs;
  // these come from outside.
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(signo, &action, nullptr);
}

bool EndRequested() { return end_requested != 0; }

void RequestEnd() { end_requested = 1; }

// A second request while the end procedure runs (it may wait for input
// that is gone) does not start it again.
void HonourEndRequest() {
  static bool ending = false;
  if (end_requested == 0 || ending) return;
  end_requested = 0;
  ending = true;
  if (end_proc != nullptr) end_proc();
  std::exit(0);
}

}  // namespace platform
