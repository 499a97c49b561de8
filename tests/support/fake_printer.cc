/*
 * Answers printer device calls from scripted records, so a test decides what each node reports and
 * how it takes bytes. Paths under /dev/ are looked up in a map of nodes, while other paths go on
 * to the base class. Open hands out a made-up descriptor and remembers its path; later calls find
 * the node through that descriptor and treat a miss as a real one. Waiting adds to a counter
 * instead of sleeping, and Now reports the start time plus that counter.
 */
#include "tests/support/fake_printer.h"

#include <algorithm>
#include <cerrno>

namespace testsupport {
namespace {

// Far above any descriptor the system hands out, so fake and real ones
// (of file ports) never meet.
constexpr int kFirstFakeFd = 1 << 30;

bool UnderDev(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

}  // namespace

FakePrinterNodes::FakePrinterNodes()
    : next_fd_(kFirstFakeFd), start_(std::chrono::steady_clock::now()), previous_(platform::SetPrinterNodes(this)) {}

// Puts back what was installed before, so nested fakes must end in the reverse of the order they
// were made.
FakePrinterNodes::~FakePrinterNodes() { platform::SetPrinterNodes(previous_); }

FakeNode& FakePrinterNodes::Node(const std::string& path) { return nodes_[path]; }

int FakePrinterNodes::OpenCount() const { return static_cast<int>(open_.size()); }

std::chrono::milliseconds FakePrinterNodes::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed_);
}

FakeNode* FakePrinterNodes::NodeOf(int fd) {
  const auto it = open_.find(fd);
  // Nodes are never erased, so at() finds the path of every open descriptor and the pointer stays
  // valid.
  return it == open_.end() ? nullptr : &nodes_.at(it->second);
}

bool FakePrinterNodes::Exists(const std::string& path) {
  if (!UnderDev(path)) return PrinterNodes::Exists(path);
  return Has(path);
}

int FakePrinterNodes::Open(const std::string& path, int flags) {
  if (!UnderDev(path)) return PrinterNodes::Open(path, flags);
  if (!Has(path)) return -ENOENT;
  FakeNode& node = nodes_.at(path);
  ++node.opens;
  node.open_flags.push_back(flags);
  // A refused open has already been counted and its flags kept, so tests can see the attempt.
  if (node.open_error != 0) return -node.open_error;
  open_[next_fd_] = path;
  return next_fd_++;
}

int FakePrinterNodes::ParallelStatus(int fd, int& status) {
  FakeNode* node = NodeOf(fd);
  // Errors are positive here, while Open and Write return them negated.
  if (node == nullptr) return ENOTTY;
  ++node->status_asked;
  status = node->status;
  if (!node->first_statuses.empty()) {
    status = node->first_statuses.front();
    node->first_statuses.pop_front();
  }
  return node->status_error;
}

int FakePrinterNodes::ModemLines(int fd, int& lines) { return ParallelStatus(fd, lines); }

long FakePrinterNodes::Write(int fd, const char* bytes, std::size_t count) {
  FakeNode* node = NodeOf(fd);
  if (node == nullptr) return PrinterNodes::Write(fd, bytes, count);
  if (!node->write_errors.empty()) {
    const int error = node->write_errors.front();
    node->write_errors.pop_front();
    return -error;
  }
  // The inner min keeps the unsigned subtraction from wrapping: capacity 10 with 12 bytes received
  // gives room 0.
  const std::size_t room = node->capacity - std::min(node->capacity, node->received.size());
  std::size_t take = std::min(count, room);
  if (node->chunk != 0) take = std::min(take, node->chunk);
  if (take == 0 || node->paused) return -EAGAIN;
  node->received.append(bytes, take);
  node->paused = node->pause_between_writes;
  return static_cast<long>(take);
}

std::size_t FakePrinterNodes::Unsent(int fd) {
  FakeNode* node = NodeOf(fd);
  return node == nullptr ? PrinterNodes::Unsent(fd) : node->unsent;
}

void FakePrinterNodes::WaitForRoom(int fd, std::chrono::milliseconds most) {
  FakeNode* node = NodeOf(fd);
  if (node == nullptr) return PrinterNodes::WaitForRoom(fd, most);
  elapsed_ += std::min(most, node->wait);
  // A wait ends the pause set by the last write, so the next write can take bytes again.
  node->paused = false;
  node->unsent -= std::min(node->unsent, node->sent_per_wait);
}

void FakePrinterNodes::Discard(int fd) {
  FakeNode* node = NodeOf(fd);
  if (node == nullptr) return PrinterNodes::Discard(fd);
  ++node->discards;
  node->unsent = 0;
}

void FakePrinterNodes::Close(int fd) {
  FakeNode* node = NodeOf(fd);
  if (node == nullptr) return PrinterNodes::Close(fd);
  ++node->closes;
  open_.erase(fd);
}

std::chrono::steady_clock::time_point FakePrinterNodes::Now() { return start_ + elapsed_; }

}  // namespace testsupport
