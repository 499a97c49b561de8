// Printer device nodes for tests: put in place of the machine's own for as
// long as a FakePrinterNodes lives, so that no test opens a real device.
//
//   testsupport::FakePrinterNodes nodes;
//   nodes.Node("/dev/lp0").status = 0xD8;          // selected, not busy
//   nodes.Node("/dev/ttyS1").open_error = EACCES;
//   ... code under test ...
//   EXPECT_EQ(nodes.Node("/dev/lp0").received, label);
//
// Paths under /dev/ that were never named do not exist; any other path is a
// real file (file ports write into a scratch folder). Time is the fake's
// own: waiting for a device moves it on at once, so a stalled device is
// given up without a test waiting for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/printer_nodes.h"

namespace testsupport {

struct FakeNode {
  // What the node answers.
  int open_error = 0;              // errno of every open, 0 to open
  int status = 0;                  // the parallel status register, or the TIOCM_* modem lines
  std::deque<int> first_statuses;  // answered, one each, before `status`
  int status_error = 0;            // errno of the status question
  // How it takes bytes: errnos of the next writes, one each, before it takes
  // any; at most `chunk` bytes a write (0: all asked); nothing after
  // `capacity` bytes (a write then finds no room); after each write that
  // took bytes the next finds no room when `pause_between_writes`.
  std::deque<int> write_errors;
  std::size_t chunk = 0;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  bool pause_between_writes = false;
  // Bytes it holds unsent after the writes, and how many of them go on at
  // each wait (0: they never do).
  std::size_t unsent = 0;
  std::size_t sent_per_wait = 0;
  // How long each wait for it lasts (at most what the caller allows).
  std::chrono::milliseconds wait = std::chrono::hours(1);

  // What happened to it.
  int opens = 0;
  std::vector<int> open_flags;
  int status_asked = 0;
  int discards = 0;
  int closes = 0;
  std::string received;

 private:
  friend class FakePrinterNodes;
  bool paused = false;
};

class FakePrinterNodes : public platform::PrinterNodes {
 public:
  FakePrinterNodes();
  ~FakePrinterNodes() override;
  FakePrinterNodes(const FakePrinterNodes&) = delete;
  FakePrinterNodes& operator=(const FakePrinterNodes&) = delete;

  // The node at a path, made (and existing from now on) when first named.
  FakeNode& Node(const std::string& path);
  bool Has(const std::string& path) const { return nodes_.count(path) != 0; }
  // Descriptors of nodes opened and not yet closed.
  int OpenCount() const;
  // Fake time passed since the nodes were made.
  std::chrono::milliseconds Elapsed() const;

  bool Exists(const std::string& path) override;
  int Open(const std::string& path, int flags) override;
  int ParallelStatus(int fd, int& status) override;
  int ModemLines(int fd, int& lines) override;
  long Write(int fd, const char* bytes, std::size_t count) override;
  std::size_t Unsent(int fd) override;
  void WaitForRoom(int fd, std::chrono::milliseconds most) override;
  void Discard(int fd) override;
  void Close(int fd) override;
  std::chrono::steady_clock::time_point Now() override;

 private:
  FakeNode* NodeOf(int fd);

  std::map<std::string, FakeNode> nodes_;
  std::map<int, std::string> open_;  // fake descriptor -> path
  int next_fd_ = 1000;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::duration elapsed_{};
  platform::PrinterNodes* previous_;
};

}  // namespace testsupport
