// CheckPrinter on fake device nodes. Parallel statuses are written as the
// BIOS status bytes they stand for.
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "print/print.h"
#include "tests/support/fake_cups_queue.h"
#include "tests/support/fake_printer.h"

namespace print {
namespace {

using testsupport::FakePrinterNodes;

// The parallel driver's register for a BIOS status byte.
int RegisterFor(std::uint8_t bios) { return bios ^ 0x48; }

class CheckPrinterTest : public ::testing::Test {
 protected:
  bool CheckOn(const char* port) {
    config::SettingsBlock setup = config::NewProgramFileSettings;
    setup.PrinterPort.Set(port);
    return CheckPrinter(setup);
  }

  FakePrinterNodes nodes_;
};

TEST_F(CheckPrinterTest, ParallelStatusBits) {
  struct Case {
    std::uint8_t bios;
    bool passes;
    std::uint16_t fault;
  };
  // clang-format off
  constexpr Case kCases[] = {
      {0x90, true, kNoFault},     {0xD0, true, kNoFault},      {0x10, false, kBusy},
      {0x30, false, kOutOfPaper}, {0x98, false, kIoError},     {0x80, false, kNotReady},
      {0x00, false, kNotReady},   {0xB0, false, kOutOfPaper},  {0xB8, false, kOutOfPaper},
      {0x18, false, kBusy},
  };
  // clang-format on
  for (const Case& c : kCases) {
    // The node holds the driver's form of the status: 90h becomes 90h ^ 48h = D8h.
    nodes_.Node("/dev/lp0").status = RegisterFor(c.bios);
    // Without int{} the byte would be streamed as a character, not as a hex number.
    EXPECT_EQ(CheckOn("LPT1"), c.passes) << std::hex << int{c.bios};
    EXPECT_EQ(PrinterFault, c.fault) << std::hex << int{c.bios};
  }
}

// Which parallel nodes there are and what they answer; the port named.
TEST_F(CheckPrinterTest, PortsWithNoPrinterPassTheQuestionOn) {
  struct Node {
    const char* path;
    std::uint8_t bios;
    int open_error;
  };
  struct Case {
    const char* what;
    const char* port;
    std::vector<Node> nodes;
    bool passes;
    std::uint16_t fault;
    std::vector<const char*> not_asked;
  };
  // clang-format off
  const Case cases[] = {
      {"LPT1 answers for itself", "LPT1", {{"/dev/lp0", 0x90, 0}, {"/dev/lp1", 0x10, 0}}, true, kNoFault, {"/dev/lp1"}},
      {"LPT1 missing, LPT2 ready", "LPT1", {{"/dev/lp1", 0x90, 0}}, true, kNoFault, {}},
      {"LPT1 missing, LPT2 busy", "LPT1", {{"/dev/lp1", 0x10, 0}}, false, kBusy, {}},
      {"LPT1 without hardware, LPT3 ready", "LPT1", {{"/dev/lp0", 0x90, ENXIO}, {"/dev/lp2", 0x90, 0}}, true,
       kNoFault, {}},
      {"LPT2 looks no further back", "LPT2", {{"/dev/lp0", 0x90, 0}}, false, kNoSuchPort, {"/dev/lp0"}},
      {"LPT3 missing", "LPT3", {{"/dev/lp0", 0x90, 0}, {"/dev/lp1", 0x90, 0}}, false, kNoSuchPort,
       {"/dev/lp0", "/dev/lp1"}},
      {"no printer at all", "LPT1", {}, false, kNoSuchPort, {}},
      {"USB printer", "LPT1", {{"/dev/usb/lp0", 0x90, 0}}, true, kNoFault, {}},
      {"no permission", "LPT1", {{"/dev/lp0", 0x90, EACCES}, {"/dev/lp1", 0x90, 0}}, false, kNoPermission,
       {"/dev/lp1"}},
      {"held by another program", "LPT1", {{"/dev/lp0", 0x90, EBUSY}}, false, kBusy, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh set for each case: a node left from the case before would answer where this one
    // means it to be missing.
    FakePrinterNodes nodes;
    for (const Node& n : c.nodes) {
      // A USB port status: selected and not in error.
      nodes.Node(n.path).status = std::string(n.path).find("usb") != std::string::npos ? 0x18 : RegisterFor(n.bios);
      nodes.Node(n.path).open_error = n.open_error;
    }
    EXPECT_EQ(CheckOn(c.port), c.passes);
    EXPECT_EQ(PrinterFault, c.fault);
    // These nodes exist in their cases, so a count of zero shows that the search stopped before
    // them.
    for (const char* path : c.not_asked) EXPECT_EQ(nodes.Node(path).opens, 0) << path;
    EXPECT_EQ(nodes.OpenCount(), 0);
  }
}

// The node opens but its status cannot be read, which is told apart from a port that does not
// exist.
TEST_F(CheckPrinterTest, AFailedStatusQuestionIsAnIoError) {
  nodes_.Node("/dev/lp0").status_error = EIO;
  EXPECT_FALSE(CheckOn("LPT1"));
  EXPECT_EQ(PrinterFault, kIoError);
}

TEST_F(CheckPrinterTest, SerialPortsNeedDataSetReadyAndClearToSend) {
  struct Case {
    const char* port;
    const char* node;
    int lines;
    int open_error;
    bool passes;
    std::uint16_t fault;
  };
  // Both lines are needed, and carrier does not replace data set ready. A missing line fails
  // without a reason, so PrinterFault is kNoFault although the check fails. An open error other
  // than EACCES or EBUSY, here EIO, counts as no such port.
  constexpr Case kCases[] = {
      {"COM1", "/dev/ttyS0", TIOCM_DSR | TIOCM_CTS, 0, true, kNoFault},
      {"COM2", "/dev/ttyS1", TIOCM_DSR, 0, false, kNoFault},
      {"COM2", "/dev/ttyS1", TIOCM_CTS | TIOCM_CAR, 0, false, kNoFault},
      {"COM1", "/dev/ttyS0", 0, 0, false, kNoFault},
      {"COM1", "/dev/ttyS0", TIOCM_DSR | TIOCM_CTS, EACCES, false, kNoPermission},
      {"COM1", "/dev/ttyS0", TIOCM_DSR | TIOCM_CTS, EBUSY, false, kBusy},
      {"COM2", "/dev/ttyS1", TIOCM_DSR | TIOCM_CTS, EIO, false, kNoSuchPort},
      {"COM2", "/dev/ttyS0", TIOCM_DSR | TIOCM_CTS, 0, false, kNoSuchPort},  // ttyS1 missing
  };
  for (const Case& c : kCases) {
    FakePrinterNodes nodes;
    nodes.Node(c.node).status = c.lines;
    nodes.Node(c.node).open_error = c.open_error;
    // A reason left by an earlier check is not shown for a serial port.
    PrinterFault = kOutOfPaper;
    EXPECT_EQ(CheckOn(c.port), c.passes) << c.port << " " << c.lines << " " << c.open_error;
    EXPECT_EQ(PrinterFault, c.fault) << c.port << " " << c.lines << " " << c.open_error;
  }
}

// A name that is not a known port is taken as a file, and the old reason is cleared. The match is
// case-sensitive: "lpt1" passes with no node set up, where "LPT1" would fail.
TEST_F(CheckPrinterTest, AFilePortAsksNoDevice) {
  PrinterFault = kBusy;
  EXPECT_TRUE(CheckOn("OUT"));
  EXPECT_EQ(PrinterFault, kNoFault);
  EXPECT_TRUE(CheckOn("lpt1"));
}

// The default CUPS destination's state as the check reads it: what stops
// a label, and what lets it wait in the queue; the scheduler's words (its
// message, else the reasons) go with a refusal.
platform::CupsDestination Office(int state, std::vector<std::string> reasons, std::string message = "",
                                 bool accepting = true) {
  return {"Office", state, std::move(reasons), std::move(message), accepting};
}

TEST_F(CheckPrinterTest, CupsDestinationStates) {
  using platform::kCupsIdle, platform::kCupsProcessing, platform::kCupsStopped;
  struct Case {
    const char* what;
    std::optional<platform::CupsDestination> destination;
    bool passes;
    std::uint16_t fault;
    std::string detail;
  };
  const std::string gone = "The printer may not exist or is unavailable at this time.";
  // clang-format off
  const Case kCases[] = {
      {"idle", Office(kCupsIdle, {}), true, kNoFault, ""},
      {"idle with a message", Office(kCupsIdle, {}, "Ready to print."), true, kNoFault, ""},
      {"processing another job", Office(kCupsProcessing, {}), true, kNoFault, ""},
      {"processing, and the scheduler says why", Office(kCupsProcessing, {}, gone), false, kBusy, gone},
      {"stopped", Office(kCupsStopped, {"paused"}), false, kNotReady, "paused"},
      {"stopped, with the reason given", Office(kCupsStopped, {"paused"}, "Gone to lunch"), false, kNotReady, "Gone to lunch"},
      {"rejecting jobs", Office(kCupsIdle, {}, "Rejecting Jobs", false), false, kNotReady, "Rejecting Jobs"},
      {"offline", Office(kCupsIdle, {"offline-report"}), false, kNotReady, "offline-report"},
      {"offline error", Office(kCupsProcessing, {"offline-error"}), false, kNotReady, "offline-error"},
      {"media empty", Office(kCupsIdle, {"media-empty-error"}), false, kOutOfPaper, "media-empty-error"},
      {"media needed", Office(kCupsIdle, {"media-needed", "paused"}), false, kOutOfPaper, "media-needed, paused"},
      {"stopped for paper", Office(kCupsStopped, {"media-empty"}), false, kOutOfPaper, "media-empty"},
      {"other warnings", Office(kCupsIdle, {"toner-low-warning", "cups-waiting-for-job-completed"}), true, kNoFault, ""},
      {"a longer keyword", Office(kCupsIdle, {"offline-partly"}), true, kNoFault, ""},
      {"no destination", std::nullopt, false, kNoSuchPort, "No CUPS printer is the default."},
  };
  // clang-format on
  testsupport::FakeCupsQueue cups;
  for (const Case& c : kCases) {
    cups.destination = c.destination;
    PrinterFault = kIoError;
    PrinterFaultDetail = "left from before";
    EXPECT_EQ(CheckOn("CUPS"), c.passes) << c.what;
    EXPECT_EQ(PrinterFault, c.fault) << c.what;
    EXPECT_EQ(PrinterFaultDetail, c.detail) << c.what;
  }
  cups.silent = true;
  EXPECT_FALSE(CheckOn("CUPS")) << "a scheduler that does not answer";
  EXPECT_EQ(PrinterFault, kNotReady);
  EXPECT_EQ(PrinterFaultDetail, "The CUPS scheduler did not answer within 10 s.");
  EXPECT_TRUE(cups.jobs.empty()) << "a check sends nothing";
  cups.silent = false;
  EXPECT_TRUE(CheckOn("OUT"));
  EXPECT_EQ(PrinterFaultDetail, "") << "only CUPS gives words of its own";
}

TEST_F(CheckPrinterTest, ThePdfPortNeedsAWritableCurrentFolder) {
  EXPECT_TRUE(CheckOn("PDF"));
  EXPECT_EQ(PrinterFault, kNoFault);
  EXPECT_EQ(nodes_.OpenCount(), 0);
}

}  // namespace
}  // namespace print
