#include "tests/quick/quick_program.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/pause.h"
#include "platform/terminal.h"
#include "tests/support/settle_marks.h"
#include "ui/screen.h"

namespace quick {
namespace {

namespace settle = testsupport::settle;

// A pause lasts this fraction of its real length.
constexpr int kPauseDivisor = 50;

bool greeted = false;
int unanswered_ping = -1;

// Straight to the terminal: curses has sent all it had at the last refresh.
void Say(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

bool TakePing(char32_t ch) {
  if (ch < settle::kPingBase || ch >= settle::kPingBase + settle::kPings) return false;
  unanswered_ping = static_cast<int>(ch - settle::kPingBase);
  return true;
}

void Waiting() {
  if (!greeted) {
    greeted = true;
    Say(settle::Mark(settle::kHello));
  }
  if (unanswered_ping >= 0) {
    Say(settle::Mark(std::string(settle::kIdle) + std::to_string(unanswered_ping)));
    unanswered_ping = -1;
  }
}

void ShortPause(std::chrono::microseconds length) {
  Say(settle::Mark(settle::kPause));
  std::this_thread::sleep_for(length / kPauseDivisor);
}

}  // namespace

void TellWaits() { platform::SetInputWatch({TakePing, Waiting}); }
void ShortenPauses() { platform::SetPauseSleeper(ShortPause); }
void OpenWindowsAtOnce() { ui::OverrideExplodeDelay(0); }

void InstallTestSeams() {
  TellWaits();
  ShortenPauses();
  OpenWindowsAtOnce();
}

}  // namespace quick
