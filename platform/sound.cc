#include "platform/sound.h"

#include <curses.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kToneHz = 700;
constexpr int kToneMs = 100;
constexpr int kTimerHz = 1193180;  // the PC timer that the console's tone divides

bool OnLinuxConsole() {
  char type = 0;
  return ioctl(STDOUT_FILENO, KDGKBTYPE, &type) == 0;
}

}  // namespace

void ErrorBell() {
  if (OnLinuxConsole() &&
      ioctl(STDOUT_FILENO, KDMKTONE, static_cast<unsigned long>(kToneMs) << 16 | (kTimerHz / kToneHz)) == 0) {
    return;
  }
  beep();
}

}  // namespace platform
