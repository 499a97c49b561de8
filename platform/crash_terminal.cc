#include "platform/crash_terminal.h"

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform::detail {
namespace {

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// xterm's mouse reporting modes, as curses and ReportMotion switch them on.
constexpr char kMouseOff[] = "\033[?1003l\033[?1002l\033[?1000l\033[?1006l";

int terminal_fd = -1;
termios kept_modes{};
bool modes_kept = false;
// Made before any crash: the handler only writes it.
char restore[512];
std::size_t restore_len = 0;
std::array<struct sigaction, kCrashSignals.size()> previous{};
bool armed = false;

void Append(const char* text) {
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
  const std::size_t n = std::strlen(text);
  if (restore_len + n > sizeof restore) return;
  std::memcpy(restore + restore_len, text, n);
  restore_len += n;
}

void OnCrash(int signo, siginfo_t* info, void*) {
  const int saved_errno = errno;
  for (std::size_t done = 0; done < restore_len;) {
    const ssize_t n = write(terminal_fd, restore + done, restore_len - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (modes_kept) tcsetattr(terminal_fd, TCSANOW, &kept_modes);
  // The signal then ends the process as it would have without us: the
  // action that was there before (the default, or a sanitizer's report)
  // takes it as the handler returns. A fault happens again at once with
  // its own details; a signal sent is sent again (it stays blocked until
  // the return).
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == signo) sigaction(signo, &previous[i], nullptr);
  }
  const bool sent = info == nullptr || info->si_code <= 0;
  if (sent) raise(signo);
  errno = saved_errno;
}

}  // namespace

void KeepModesForCrash(int fd) {
  terminal_fd = fd;
  modes_kept = tcgetattr(fd, &kept_modes) == 0;
}

void ArmCrashRestore(bool mouse) {
  restore_len = 0;
  if (mouse) Append(kMouseOff);
  Append(tigetstr("sgr0"));
  Append(tigetstr("rmkx"));
  Append(tigetstr("cnorm"));
  Append(tigetstr("rmcup"));
  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) sigaction(kCrashSignals[i], &action, &previous[i]);
  armed = true;
}

void DisarmCrashRestore() {
  if (!armed) return;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) sigaction(kCrashSignals[i], &previous[i], nullptr);
  armed = false;
}

}  // namespace platform::detail
