// The printer device nodes as the printer layer reaches them: each call is
// one system call on a node (or on a file standing in for a printer). Tests
// put their own nodes in place, so that no test opens a real device.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

class PrinterNodes {
 public:
  virtual ~PrinterNodes() = default;

  virtual bool Exists(const std::string& path);
  // A descriptor, or -errno. Files are created with mode 0666 (less umask).
  virtual int Open(const std::string& path, int flags);
  // The parallel port's status register (LPGETSTATUS): 0, or errno.
  virtual int ParallelStatus(int fd, int& status);
  // The modem lines, TIOCM_* bits (TIOCMGET): 0, or errno.
  virtual int ModemLines(int fd, int& lines);
  // Bytes taken, or -errno.
  virtual long Write(int fd, const char* bytes, std::size_t count);
  // Bytes written earlier that the device has not yet sent on (0 when it
  // cannot tell).
  virtual std::size_t Unsent(int fd);
  // Returns when the device may take more, at the latest after `most`.
  virtual void WaitForRoom(int fd, std::chrono::milliseconds most);
  // Drops what the device still holds to send.
  virtual void Discard(int fd);
  virtual void Close(int fd);
  virtual std::chrono::steady_clock::time_point Now();
};

// The nodes in use: the machine's own unless a test set others.
PrinterNodes& CurrentPrinterNodes();
// Puts `nodes` in place (nullptr: the machine's own again) and returns the
// ones that were.
PrinterNodes* SetPrinterNodes(PrinterNodes* nodes);

}  // namespace platform
