#include "tests/support/crash_sweep.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

constexpr int64_t kPageBytes = 4096;
constexpr int kChildFailed = 97;

int mark_fd = -1;  // the child's end of the pipe

void WriteAll(int fd, const void* bytes, size_t n) {
  const auto* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) ::_exit(kChildFailed);
    p += done;
    n -= static_cast<size_t>(done);
  }
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

struct Child {
  std::string output;
  int status = 0;
};

// Runs `body` in a child whose pipe output comes back with its wait status.
Child RunChild(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("crash sweep: pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("crash sweep: fork");
  if (pid == 0) {
    ::close(fds[0]);
    mark_fd = fds[1];
    try {
      body();
    } catch (...) {
      ::_exit(kChildFailed);
    }
    ::_exit(0);  // no exit handlers: they would write the files
  }
  ::close(fds[1]);
  Child child;
  // Read before waiting: a child that fills the pipe would block on its write while the parent
  // waited for it to exit. The parent's own write end is closed by now, or the read would never
  // end.
  child.output = ReadAll(fds[0]);
  ::close(fds[0]);
  while (::waitpid(pid, &child.status, 0) < 0 && errno == EINTR) {
  }
  return child;
}

// ChangingCall on the pipe: op, position, bytes, name length, name.
void SendCall(const platform::ChangingCall& c) {
  const auto op = static_cast<uint8_t>(c.op);
  const auto len = static_cast<uint32_t>(c.name.size());
  // The fields go out one by one in the order ParseCalls takes them, without padding: 17 bytes and
  // then the name.
  WriteAll(mark_fd, &op, sizeof op);
  WriteAll(mark_fd, &c.position, sizeof c.position);
  WriteAll(mark_fd, &c.bytes, sizeof c.bytes);
  WriteAll(mark_fd, &len, sizeof len);
  WriteAll(mark_fd, c.name.data(), c.name.size());
}

template <class T>
T Take(const std::string& bytes, size_t& at) {
  T v;
  if (at + sizeof v > bytes.size()) throw std::runtime_error("crash sweep: short call list");
  std::memcpy(&v, bytes.data() + at, sizeof v);
  at += sizeof v;
  return v;
}

std::vector<platform::ChangingCall> ParseCalls(const std::string& bytes) {
  std::vector<platform::ChangingCall> calls;
  for (size_t at = 0; at < bytes.size();) {
    platform::ChangingCall c;
    c.op = static_cast<platform::IoOp>(Take<uint8_t>(bytes, at));
    c.position = Take<int64_t>(bytes, at);
    c.bytes = Take<uint32_t>(bytes, at);
    const auto len = Take<uint32_t>(bytes, at);
    if (at + len > bytes.size()) throw std::runtime_error("crash sweep: short name");
    c.name = bytes.substr(at, len);
    at += len;
    calls.push_back(std::move(c));
  }
  return calls;
}

// Inside a write: the byte counts after which it is cut.
std::set<uint32_t> TearPoints(const platform::ChangingCall& c) {
  std::set<uint32_t> points;
  if (c.op != platform::IoOp::Write || c.bytes < 2) return points;
  points.insert(1);
  // Bytes 4000 to 4199 cross the page end at 4096 and are cut after 1, 96 and 199. A 100-byte
  // write at 0 is cut after 1, 50 and 99. A 2-byte write has one point, since all three are 1 and
  // the set keeps one.
  const int64_t boundary = (c.position / kPageBytes + 1) * kPageBytes;
  const bool crosses = boundary < c.position + c.bytes;
  points.insert(crosses ? static_cast<uint32_t>(boundary - c.position) : c.bytes / 2);
  points.insert(c.bytes - 1);
  return points;
}

constexpr const char* kOpNames[] = {"create", "open",  "close",  "read",  "write",
                                    "seek",   "erase", "rename", "flush", "attributes"};

}  // namespace

std::ostream& operator<<(std::ostream& os, const Kill& kill) {
  os << "killed at call " << kill.call << " (" << kOpNames[static_cast<int>(kill.what.op)] << " " << kill.what.name;
  if (kill.what.op == platform::IoOp::Write) {
    os << " at " << kill.what.position << ", " << kill.bytes_through << " of " << kill.what.bytes << " bytes through";
  }
  return os << ")";
}

std::vector<platform::ChangingCall> ChangingCallsOf(const std::function<void()>& work) {
  const Child child = RunChild([&] {
    const int pipe_fd = mark_fd;
    mark_fd = -1;  // the pipe carries only the calls here, no marks
    platform::WatchChangingCalls(true);
    work();
    mark_fd = pipe_fd;
    // The calls are copied before they go out: sending them is no file call.
    // The list is cleared by WatchChangingCalls, so a reference would not do.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::vector<platform::ChangingCall> calls = platform::ChangingCalls();
    platform::WatchChangingCalls(false);
    for (const platform::ChangingCall& c : calls) SendCall(c);
  });
  if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
    throw std::runtime_error("crash sweep: the work did not run to its end");
  }
  return ParseCalls(child.output);
}

std::vector<Kill> KillPoints(const std::vector<platform::ChangingCall>& calls) {
  std::vector<Kill> kills;
  for (size_t i = 0; i < calls.size(); ++i) {
    // Calls count from 1. A write of 200 bytes at 4000 gives four kills: 0, 1, 96 and 199 bytes
    // through.
    kills.push_back({i + 1, 0, calls[i]});
    for (uint32_t through : TearPoints(calls[i])) kills.push_back({i + 1, through, calls[i]});
  }
  return kills;
}

namespace {

Run RunOf(const Child& child) {
  Run run;
  run.killed = WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL;
  run.finished = WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
  // A mark cut off by the kill leaves fewer than four bytes at the end, and these are dropped.
  for (size_t at = 0; at + sizeof(uint32_t) <= child.output.size(); at += sizeof(uint32_t)) {
    uint32_t step;
    std::memcpy(&step, child.output.data() + at, sizeof step);
    run.marks.push_back(step);
  }
  return run;
}

}  // namespace

Run RunKilledAt(const Kill& kill, const std::function<void()>& work) {
  return RunOf(RunChild([&] {
    // Watching starts inside the child, just before the work, so its calls get the same numbers as
    // in ChangingCallsOf.
    platform::WatchChangingCalls(true);
    platform::PlanCrash(kill.call, kill.bytes_through);
    work();
  }));
}

Run RunInChild(const std::function<void()>& work) { return RunOf(RunChild(work)); }

void Mark(uint32_t step) {
  // What is in the pipe outlives the child, so marks made before a kill still arrive. Outside a
  // child mark_fd is -1 and nothing is sent.
  if (mark_fd >= 0) WriteAll(mark_fd, &step, sizeof step);
}

}  // namespace testsupport
