#include "platform/printer_nodes.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace platform {
namespace {

// A driver that cannot tell when it has room (the parallel driver has no
// poll) answers "ready" at once; a short nap keeps us from asking it in a
// busy loop.
constexpr std::chrono::milliseconds kRetryNap{20};

int PollOut(int fd, int timeout_ms) {
  pollfd p{fd, POLLOUT, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r < 0) return -errno;
  return r > 0 && (p.revents & POLLOUT) != 0 ? 1 : 0;
}

PrinterNodes machine_nodes;
PrinterNodes* current_nodes = &machine_nodes;

}  // namespace

bool PrinterNodes::Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

int PrinterNodes::Open(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  return fd >= 0 ? fd : -errno;
}

int PrinterNodes::ParallelStatus(int fd, int& status) { return ioctl(fd, LPGETSTATUS, &status) == 0 ? 0 : errno; }

int PrinterNodes::ModemLines(int fd, int& lines) { return ioctl(fd, TIOCMGET, &lines) == 0 ? 0 : errno; }

long PrinterNodes::Write(int fd, const char* bytes, std::size_t count) {
  const ssize_t n = write(fd, bytes, count);
  return n >= 0 ? static_cast<long>(n) : -errno;
}

std::size_t PrinterNodes::Unsent(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) == 0) return static_cast<std::size_t>(std::max(queued, 0));
  // Not a terminal: the USB printer driver reports "writable" only once its
  // last transfer is done; the others always do.
  return PollOut(fd, 0) == 1 ? 0 : 1;
}

void PrinterNodes::WaitForRoom(int fd, std::chrono::milliseconds most) {
  const auto start = Now();
  if (PollOut(fd, static_cast<int>(most.count())) != 1) return;
  const auto left = most - std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start);
  std::this_thread::sleep_for(std::clamp(left, std::chrono::milliseconds(0), kRetryNap));
}

void PrinterNodes::Discard(int fd) {
  // Nothing to drop on anything but a terminal; its failure there says so.
  (void)tcflush(fd, TCOFLUSH);
}

void PrinterNodes::Close(int fd) { close(fd); }

std::chrono::steady_clock::time_point PrinterNodes::Now() { return std::chrono::steady_clock::now(); }

PrinterNodes& CurrentPrinterNodes() { return *current_nodes; }

PrinterNodes* SetPrinterNodes(PrinterNodes* nodes) {
  return std::exchange(current_nodes, nodes != nullptr ? nodes : &machine_nodes);
}

}  // namespace platform
