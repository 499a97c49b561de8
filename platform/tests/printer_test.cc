// Printer ports on fake device nodes: which node a port name reaches, the
// status bytes the BIOS would have given, and sending that neither loses
// bytes nor waits on a stopped device without a limit.
#include <fcntl.h>
#include <sys/ioctl.h>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/end_request.h"
#include "platform/printer.h"
#include "tests/support/fake_printer.h"
#include "tests/support/scratch.h"

namespace platform {
namespace {

using testsupport::FakeNode;
using testsupport::FakePrinterNodes;

// Each row fits (reg & F8h) ^ 48h. D8h gives 90h, and DFh gives the same because its low three
// bits do not count.
TEST(PrinterTest, ParallelStatusRegisterReadsAsTheBiosReportedIt) {
  struct Case {
    int reg;
    std::uint8_t bios;
  };
  // The BIOS inverted acknowledge and error and cleared bits 0-2.
  // clang-format off
  constexpr Case kCases[] = {
      {0xD8, 0x90}, {0xDF, 0x90}, {0x58, 0x10}, {0xF8, 0xB0},
      {0xD0, 0x98}, {0xC8, 0x80}, {0x98, 0xD0}, {0x00, 0x48},
  };
  // clang-format on
  for (const Case& c : kCases) EXPECT_EQ(BiosStatusOfParallel(c.reg), c.bios) << std::hex << c.reg;
}

// Bit 7 is set in each answer, bits 4 and 5 pass through, and bit 3 is inverted: 10h gives 80h +
// 10h + 08h = 98h, while FFh gives only B0h.
TEST(PrinterTest, UsbPortStatusIsNeverBusy) {
  struct Case {
    int status;
    std::uint8_t bios;
  };
  constexpr Case kCases[] = {{0x18, 0x90}, {0x38, 0xB0}, {0x08, 0x80}, {0x10, 0x98}, {0xFF, 0xB0}, {0x00, 0x88}};
  for (const Case& c : kCases) EXPECT_EQ(BiosStatusOfUsb(c.status), c.bios) << std::hex << c.status;
}

TEST(PrinterTest, PortNames) {
  using Kind = PrinterPortName::Kind;
  struct Case {
    const char* name;
    Kind kind;
    int number;
  };
  // Numbers count from zero, so LPT3 is 2. The match is exact and case-sensitive: LPT4, lpt1 and
  // the empty name all fall through to a file, with -1 for the number.
  constexpr Case kCases[] = {{"LPT1", Kind::kParallel, 0}, {"LPT3", Kind::kParallel, 2}, {"COM1", Kind::kSerial, 0},
                             {"COM2", Kind::kSerial, 1},   {"LPT4", Kind::kFile, -1},    {"lpt1", Kind::kFile, -1},
                             {"", Kind::kFile, -1},        {"OUT", Kind::kFile, -1}};
  for (const Case& c : kCases) {
    const PrinterPortName port = ClassifyPrinterPort(c.name);
    EXPECT_EQ(port.kind, c.kind) << c.name;
    EXPECT_EQ(port.number, c.number) << c.name;
  }
}

// Without the fake, the test programs' guard stands between every test and
// the machine's devices: the port is missing, and the test that asked fails.
TEST(PrinterTest, NoTestReachesARealDevice) {
  // Only with the guard in place is it safe to ask for ports at all.
  platform::PrinterNodes* const installed = platform::SetPrinterNodes(nullptr);
  // Each call returns the nodes it replaces, so this one puts `installed` back and yields what
  // nullptr had left in force. Equal pointers mean that no guard was set, and the test stops
  // before it asks for a port.
  ASSERT_NE(platform::SetPrinterNodes(installed), installed) << "the test programs' guard is not linked in";
  ::testing::TestPartResultArray failures;
  // Declared outside the block so that the checks on them run after the reporter is gone; inside
  // it, their own failures would be captured instead of reported.
  PortStatus parallel, serial;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    parallel = ParallelPortStatus(1);
    serial = SerialPortStatus(1);
  }
  EXPECT_EQ(parallel.error, PortError::kNoPort);
  EXPECT_EQ(serial.error, PortError::kNoPort);
  // One failure at least for each port asked; the parallel question can add another because it may
  // try both the lp and the usb node.
  ASSERT_GE(failures.size(), 2);
  for (int i = 0; i < failures.size(); ++i) {
    EXPECT_THAT(failures.GetTestPartResult(i).message(), ::testing::HasSubstr("printer device /dev/"));
  }
}

// What ParallelPortStatus(1) answers for the fake nodes /dev/lp1 and
// /dev/usb/lp1 (FakePrinterNodes: no device is opened).
struct ParallelCase {
  const char* what;
  bool lp, usb;
  // errno values the fake gives for opening each node and for reading the status of the lp node; 0
  // means success.
  int lp_open_error, usb_open_error, status_error;
  PortError error;
  std::uint8_t status;
};
// The lp node holds D8h, read as 90h, and the usb node 38h, read as B0h, so the status shows which
// of them answered. ENXIO or ENODEV on lp moves the question on to usb, but EACCES ends the search
// there, even though the usb node would have answered.
constexpr ParallelCase kParallelCases[] = {
    {"no node", false, false, 0, 0, 0, PortError::kNoPort, 0},
    {"parallel", true, true, 0, 0, 0, PortError::kNone, 0x90},
    {"USB only", false, true, 0, 0, 0, PortError::kNone, 0xB0},
    {"no port behind lp", true, true, ENXIO, 0, 0, PortError::kNone, 0xB0},
    {"no printer behind either", true, true, ENXIO, ENODEV, 0, PortError::kNoPort, 0},
    {"permission", true, true, EACCES, 0, 0, PortError::kNoPermission, 0},
    {"not permitted", true, false, EPERM, 0, 0, PortError::kNoPermission, 0},
    {"held by another", true, false, EBUSY, 0, 0, PortError::kBusy, 0},
    {"other open error", true, false, EINVAL, 0, 0, PortError::kFailed, 0},
    {"status refused", true, false, 0, 0, EIO, PortError::kFailed, 0},
};

TEST(PrinterTest, ParallelStatusFromTheFirstNodeWithAPrinter) {
  for (const ParallelCase& c : kParallelCases) {
    SCOPED_TRACE(c.what);
    FakePrinterNodes nodes;
    if (c.lp) {
      FakeNode& lp = nodes.Node("/dev/lp1");
      lp.open_error = c.lp_open_error;
      lp.status = 0xD8;
      lp.status_error = c.status_error;
    }
    if (c.usb) {
      nodes.Node("/dev/usb/lp1").open_error = c.usb_open_error;
      nodes.Node("/dev/usb/lp1").status = 0x38;
    }
    const PortStatus answer = ParallelPortStatus(1);
    EXPECT_EQ(answer.error, c.error);
    if (c.error == PortError::kNone) {
      EXPECT_EQ(answer.status, c.status);
    }
    // Whatever was opened must be closed again, also when the status request itself failed.
    EXPECT_EQ(nodes.OpenCount(), 0);
    if (c.lp) {
      ASSERT_EQ(nodes.Node("/dev/lp1").open_flags.size(), 1u);
      // The node is opened just once. O_NONBLOCK keeps the open from waiting for the device, and
      // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
      EXPECT_EQ(nodes.Node("/dev/lp1").open_flags[0], O_WRONLY | O_NONBLOCK | O_NOCTTY);
    }
  }
}

TEST(PrinterTest, SerialStatusIsTheModemLines) {
  struct Case {
    bool exists;
    int open_error, lines;
    PortError error;
    std::uint8_t status;
  };
  // DSR gives 20h, CTS 10h, ring 40h and carrier 80h; RTS, an output, adds nothing. The third row
  // is thus 10h + 80h + 40h = D0h. EIO on opening counts as a missing port here.
  constexpr Case kCases[] = {
      {true, 0, TIOCM_DSR | TIOCM_CTS, PortError::kNone, 0x30},
      {true, 0, TIOCM_DSR, PortError::kNone, 0x20},
      {true, 0, TIOCM_CTS | TIOCM_CAR | TIOCM_RNG | TIOCM_RTS, PortError::kNone, 0xD0},
      {false, 0, 0, PortError::kNoPort, 0},
      {true, EIO, 0, PortError::kNoPort, 0},
      {true, EACCES, 0, PortError::kNoPermission, 0},
      {true, EBUSY, 0, PortError::kBusy, 0},
  };
  for (const Case& c : kCases) {
    FakePrinterNodes nodes;
    if (c.exists) {
      nodes.Node("/dev/ttyS1").open_error = c.open_error;
      nodes.Node("/dev/ttyS1").status = c.lines;
    }
    const PortStatus answer = SerialPortStatus(1);
    EXPECT_EQ(answer.error, c.error) << c.lines << " " << c.open_error;
    if (c.error == PortError::kNone) {
      EXPECT_EQ(answer.status, c.status) << c.lines;
    }
    EXPECT_EQ(nodes.OpenCount(), 0);
    EXPECT_FALSE(nodes.Has("/dev/ttyS0"));
  }
}

// Since 7 is odd, i * 7 cut to a byte runs through all 256 values before it repeats. NUL, CR and
// LF are among them, so a send that stops at or translates a control byte shows up, as does a lost
// piece.
std::string Label() {
  std::string bytes;
  for (int i = 0; i < 3400; ++i) bytes += static_cast<char>(i * 7);
  return bytes;
}

TEST(PrinterTest, EachPortNameWritesToItsNode) {
  struct Case {
    const char* port;
    const char* node;
  };
  constexpr Case kCases[] = {
      {"LPT1", "/dev/lp0"}, {"LPT3", "/dev/lp2"}, {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}};
  for (const Case& c : kCases) {
    FakePrinterNodes nodes;
    nodes.Node(c.node);
    EXPECT_EQ(SendToPrinter(c.port, Label()), PortError::kNone) << c.port;
    EXPECT_EQ(nodes.Node(c.node).received, Label()) << c.port;
    EXPECT_EQ(nodes.Node(c.node).closes, 1);
    EXPECT_EQ(nodes.Node(c.node).open_flags, std::vector<int>{O_WRONLY | O_NONBLOCK | O_NOCTTY});
  }
}

TEST(PrinterTest, ParallelLabelGoesToTheUsbNodeWhenThereIsNoParallelOne) {
  FakePrinterNodes nodes;
  nodes.Node("/dev/lp1").open_error = ENODEV;
  nodes.Node("/dev/usb/lp1");
  EXPECT_EQ(SendToPrinter("LPT2", Label()), PortError::kNone);
  EXPECT_EQ(nodes.Node("/dev/usb/lp1").received, Label());
}

TEST(PrinterTest, SendFinishesPartialWritesAndRestartsAfterSignals) {
  FakePrinterNodes nodes;
  FakeNode& lp = nodes.Node("/dev/lp0");
  // At 61 bytes a write the 3400 bytes take 56 writes, so the sender has to carry on from the
  // right offset each time.
  lp.chunk = 61;
  lp.write_errors = {EINTR, EAGAIN, EWOULDBLOCK, EINTR};
  lp.pause_between_writes = true;
  lp.wait = std::chrono::seconds(9);  // each wait almost at the limit: progress restarts it
  // Bytes the device has accepted but not yet passed on. At 100 a wait they need five more waits,
  // and the send may not report success before they are gone.
  lp.unsent = 500;
  lp.sent_per_wait = 100;
  EXPECT_EQ(SendToPrinter("LPT1", Label()), PortError::kNone);
  EXPECT_EQ(lp.received, Label());
  EXPECT_EQ(lp.unsent, 0u);
  EXPECT_EQ(lp.discards, 0);
  // Draining alone accounts for 45 seconds, so the waits between writes must count too. The total
  // far exceeds the stall limit, which therefore applies to a time without progress and not to the
  // whole send.
  EXPECT_GT(nodes.Elapsed(), std::chrono::minutes(1));
}

TEST(PrinterTest, ADeviceThatTakesNothingForTenSecondsIsGivenUp) {
  struct Case {
    const char* what;
    std::size_t capacity, unsent;
  };
  // In the last row the capacity exceeds the label, so all 3400 bytes are accepted and the stall
  // comes afterwards, while waiting for the 10 unsent bytes.
  constexpr Case kCases[] = {{"takes nothing", 0, 0}, {"stops halfway", 1000, 0}, {"never sends on", 100000, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakePrinterNodes nodes;
    FakeNode& lp = nodes.Node("/dev/lp0");
    lp.capacity = c.capacity;
    lp.unsent = c.unsent;
    // Fourteen waits make 9.8 seconds and fifteen make 10.5, so the end may lie past the limit,
    // but by less than a second.
    lp.wait = std::chrono::milliseconds(700);
    EXPECT_EQ(SendToPrinter("LPT1", Label()), PortError::kFailed);
    EXPECT_GE(nodes.Elapsed(), kPrinterStallLimit);
    EXPECT_LT(nodes.Elapsed(), kPrinterStallLimit + std::chrono::seconds(1));
    EXPECT_EQ(lp.received.size(), std::min(c.capacity, Label().size()));
    // Giving up drops the queued output once; a send that succeeds drops nothing.
    EXPECT_EQ(lp.discards, 1);
    EXPECT_EQ(nodes.OpenCount(), 0);
  }
}

TEST(PrinterTest, AStalledSendStopsAtOnceWhenTheProgramIsAskedToEnd) {
  // The statement runs in a child process, so the signal handler and the pending end request do
  // not reach later tests. The node takes 100 bytes and then stalls; exit code 0 needs both a
  // failed send and no time spent waiting.
  EXPECT_EXIT(
      {
        CatchEndRequests([] {});
        raise(SIGTERM);
        FakePrinterNodes nodes;
        nodes.Node("/dev/lp0").capacity = 100;
        const bool stopped = SendToPrinter("LPT1", Label()) == PortError::kFailed;
        std::_Exit(stopped && nodes.Elapsed() == std::chrono::milliseconds(0) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PrinterTest, SendFailures) {
  struct Case {
    const char* what;
    bool exists;
    int open_error, write_error;
    PortError error;
  };
  // ENXIO ends as a missing port because no usb node is set up to fall back on. EIO and ENOSPC
  // from a write end the send, unlike EINTR and EAGAIN, which are retried.
  constexpr Case kCases[] = {
      {"no node", false, 0, 0, PortError::kNoPort},
      {"no hardware", true, ENXIO, 0, PortError::kNoPort},
      {"permission", true, EACCES, 0, PortError::kNoPermission},
      {"held by another", true, EBUSY, 0, PortError::kBusy},
      {"write fails", true, 0, EIO, PortError::kFailed},
      {"out of paper while writing", true, 0, ENOSPC, PortError::kFailed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakePrinterNodes nodes;
    if (c.exists) {
      nodes.Node("/dev/lp0").open_error = c.open_error;
      if (c.write_error != 0) nodes.Node("/dev/lp0").write_errors = {c.write_error};
    }
    EXPECT_EQ(SendToPrinter("LPT1", Label()), c.error);
    EXPECT_EQ(nodes.OpenCount(), 0);
  }
}

TEST(PrinterTest, AnyOtherPortNameIsAFileCreatedOrEmptied) {
  testsupport::ScratchDir dir;
  FakePrinterNodes nodes;
  const std::string file = dir.File("OUT");
  EXPECT_EQ(SendToPrinter(file, Label()), PortError::kNone);
  EXPECT_EQ(dir.Read("OUT"), Label());
  // Longer than the next text, so bytes left from the old content would show if the file were not
  // emptied first.
  dir.Write("OUT", std::string(10000, 'x'));
  EXPECT_EQ(SendToPrinter(file, "abc"), PortError::kNone);
  EXPECT_EQ(dir.Read("OUT"), "abc");
  // A missing folder is not created, and the error is the general one, not kNoPort.
  EXPECT_EQ(SendToPrinter(dir.File("missing/OUT"), "abc"), PortError::kFailed);
  EXPECT_EQ(SendToPrinter(dir.Path(), "abc"), PortError::kFailed);  // a folder
}

}  // namespace
}  // namespace platform
