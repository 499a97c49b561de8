// "Print label" in the terminal, on fake printer nodes (the print probe):
// the two dialogs, what each answer of the printer shows, retrying, giving
// up, and the label that reaches the device.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "print/print.h"
#include "print/tests/probe/sample_tape.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::ScratchDir;
using testsupport::Terminal;

// Print Utility: inner area columns 15-65, rows 8-16; buttons on row 15 at
// columns 25 (Ok), 40 (Cancel), 55 (Help). Print Error: columns 23-58, rows
// 9-16; lines on rows 10-14 from column 25; buttons on row 15 at 30 and 42.
constexpr int kButtonRow = 15;
// Rows in a dialog count from 1 at its inner top. The four general lines start at row 2, so the
// reason is on row 6, and 9 + 6 - 1 = 14 on the screen.
constexpr int kReasonRow = 14;

// Also makes the row of blanks expected where no reason is shown.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Each test runs the probe program in a scratch folder, drives it by keys and clicks, and reads
// the screen. When PrintLabel returns, the probe reports how often it has returned and how many
// device opens there were; then "P" prints again and "Q" ends it. T() is valid only after Start.
class PrintLabelScreen : public ::testing::Test {
 protected:
  void Start(const std::string& port, std::vector<std::string> nodes, bool charset = true) {
    std::vector<std::string> argv = {PRINT_PROBE, port, charset ? "1" : "0"};
    argv.insert(argv.end(), nodes.begin(), nodes.end());
    // Replaces the terminal of an earlier Start, so a test can loop over cases. The scratch folder
    // stays the same for all of them.
    t_.emplace(testsupport::Options().Cwd(dir_.Path()));
    t_->Start(argv);
    // A failed ASSERT leaves Start only, not the test that called it.
    ASSERT_TRUE(UtilityShown());
  }
  ::testing::AssertionResult UtilityShown() {
    // The error dialog covers part of this row, so the full text can be read only once that dialog
    // is gone. This makes the wait usable as a sign that the error was dismissed.
    if (!T().WaitFor([&] { return T().Text(20, 10, 40) == "Make sure that your printer is turned on"; })) {
      return ::testing::AssertionFailure() << "no Print Utility dialog\n" << T().Dump();
    }
    // The dialog explodes onto the screen, so its text may be there before the frame and shadow
    // are finished.
    if (!T().WaitForQuiet()) return ::testing::AssertionFailure() << "the screen does not settle";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult ErrorShown() {
    if (!T().WaitFor([&] { return T().Text(25, 10, 31) == "Your printer is not responding."; })) {
      return ::testing::AssertionFailure() << "no Print Error dialog\n" << T().Dump();
    }
    if (!T().WaitForQuiet()) return ::testing::AssertionFailure() << "the screen does not settle";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Returned(const std::string& report) {
    if (T().WaitForText(report)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << report << "\"\n" << T().Dump();
  }
  Terminal& T() { return *t_; }

  ScratchDir dir_;
  std::optional<Terminal> t_;
};

TEST_F(PrintLabelScreen, PrintUtilityDialog) {
  Start("LPT1", {});
  EXPECT_EQ(T().Text(20, 11, 40), Padded("and that the paper is aligned.", 40));
  // The frame lies one cell outside the inner area, on columns 14 to 66. That is 53 cells, so a
  // header of 15 leaves 19 on either side and starts at column 33.
  EXPECT_EQ(T().Text(33, 7, 15), " Print Utility ");
  EXPECT_EQ(T().At(14, 7).text, "╒");
  EXPECT_EQ(T().At(66, 7).text, "╕");
  EXPECT_EQ(T().At(14, 17).text, "╘");
  EXPECT_EQ(T().At(66, 17).text, "╛");
  EXPECT_EQ(T().Text(25, kButtonRow, 8), "   Ok   ");
  EXPECT_EQ(T().Text(40, kButtonRow, 8), " Cancel ");
  EXPECT_EQ(T().Text(55, kButtonRow, 8), "  Help  ");
  EXPECT_EQ(T().AttrAt(25, kButtonRow), 0x1F) << "Ok, the default, has the focus";
  EXPECT_EQ(T().AttrAt(68, 10), 0x08) << "shadow";
}

TEST_F(PrintLabelScreen, CancelOrEscSendsNothingAndOpensNoDevice) {
  const struct {
    const char* what;
    std::function<void(Terminal&)> send;
    // clang-format off
  } cases[] = {
      {"Esc", [](Terminal& t) { t.Key(VTERM_KEY_ESCAPE); }},
      {"Tab to Cancel, Enter", [](Terminal& t) { t.Key(VTERM_KEY_TAB); t.Key(VTERM_KEY_ENTER); }},
      {"click Cancel", [](Terminal& t) { t.Click(43, kButtonRow); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The printer is ready (d8), so an empty output and no opens come from the cancelling, not
    // from a failed check.
    Start("LPT1", {"/dev/lp0=d8"});
    c.send(T());
    EXPECT_TRUE(Returned("returned 1 opens=0"));
    EXPECT_EQ(dir_.Read("lp0.out"), "");
    T().Type("Q");
    EXPECT_EQ(T().WaitExit(), 0);
  }
}

TEST_F(PrintLabelScreen, NoPrinterShowsTheErrorDialogAndOkTriesAgain) {
  Start("LPT1", {});
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(ErrorShown());
  const char* lines[] = {"Your printer is not responding.", "Check to be sure that it is",
                         "turned on and that all cables", "are properly connected.", "Printer port does not exist."};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(T().Text(25, 10 + i, 31), Padded(lines[i], 31)) << i;
  EXPECT_EQ(T().Text(34, 8, 13), " Print Error ");
  EXPECT_EQ(T().At(22, 8).text, "╒");
  EXPECT_EQ(T().At(59, 17).text, "╛");
  EXPECT_EQ(T().Text(30, kButtonRow, 8), " Cancel ");
  EXPECT_EQ(T().Text(42, kButtonRow, 8), "  Help  ");
  EXPECT_EQ(T().AttrAt(30, kButtonRow), 0x1F) << "Cancel, the default, has the focus";

  T().Key(VTERM_KEY_ENTER);  // Cancel: back to the Print Utility dialog
  ASSERT_TRUE(UtilityShown());
  // Whole again, although the check cleared the screen over it.
  EXPECT_EQ(T().Text(14, 7, 1), "╒");
  EXPECT_EQ(T().AttrAt(68, 10), 0x08) << "shadow on the right\n" << T().DumpAttrs();
  EXPECT_EQ(T().AttrAt(40, 18), 0x08) << "shadow below";
  T().Key(VTERM_KEY_ENTER);  // Ok: checked again
  ASSERT_TRUE(ErrorShown());
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(UtilityShown());
  T().Key(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(Returned("returned 1 opens=0"));
}

TEST_F(PrintLabelScreen, TheReasonLineForEachAnswerOfThePrinter) {
  struct Case {
    const char* port;
    const char* node;
    const char* reason;
  };
  // Parallel registers: d8 ready; 58 busy; f8 out of paper; c8 not
  // selected; d0 error. Modem lines: 100 data set ready, 20 clear to send.
  constexpr Case kCases[] = {
      {"LPT1", "/dev/lp0=58", "Printer busy."},
      {"LPT1", "/dev/lp0=f8", "Out of paper."},
      {"LPT1", "/dev/lp0=c8", "Printer not ready."},
      {"LPT1", "/dev/lp0=d0", "I/O Error."},
      {"LPT2", "/dev/lp1=d8,open=EACCES", "No permission to use this port."},
      {"LPT1", "/dev/lp0=d8,open=EBUSY", "Printer busy."},
      {"LPT1", "/dev/lp0=d8,stall", "I/O Error."},  // passes the check, takes nothing
      {"COM2", "/dev/ttyS1=100", ""},
  };
  // The hex values are driver registers: 58 is BIOS status 10h, f8 is B0h, c8 is 80h, d0 is 98h.
  // The stalled printer passes the check and fails in SendLabel, which reports an I/O error for
  // anything but permission or busy. COM2 has data set ready without clear to send, which fails
  // with no reason.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.node);
    Start(c.port, {c.node});
    T().Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(ErrorShown());
    // For the COM2 case PrinterFault is kNoFault, so ShowPrinterError adds no fifth line and the
    // row is blank.
    EXPECT_EQ(T().Text(25, kReasonRow, 31), Padded(c.reason, 31));
    T().Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(UtilityShown());
    T().Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(Returned("returned 1"));
  }
}

TEST_F(PrintLabelScreen, ARetryAfterTheErrorPrintsTheLabelAndPrintingTwiceSendsTheSameBytes) {
  Start("LPT1", {"/dev/lp0=d8,first=58"});
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(ErrorShown());
  EXPECT_EQ(T().Text(25, kReasonRow, 13), "Printer busy.");
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(UtilityShown());
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(Returned("returned 1 opens=3"));  // two checks and the label
  const std::string label =
      print::ComposeLabel(printtest::SampleTape(), true, print::DecodePrinterCodes(config::NewProgramFileSettings));
  EXPECT_EQ(dir_.Read("lp0.out"), label);

  T().Type("P");
  ASSERT_TRUE(UtilityShown());
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(Returned("returned 2 opens=5"));
  EXPECT_EQ(dir_.Read("lp0.out"), label + label);
}

TEST_F(PrintLabelScreen, HelpOpensTopic33AndLeavesTheDialogsOpen) {
  Start("LPT1", {});
  // A help request is not an answer to Confirmed, which goes on processing. The Esc that follows
  // closes the help window only, and the dialog below must still be there.
  T().Key(testsupport::FKey(1));
  ASSERT_TRUE(T().Appears("Dialog buttons"));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(UtilityShown());
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(ErrorShown());
  // Help covers columns 42 to 49. The click moves the focus there, so the dialog is later closed
  // with Esc; Enter would press Help again.
  T().Click(44, kButtonRow);  // Help
  ASSERT_TRUE(T().Appears("Dialog buttons"));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(ErrorShown());
  T().Key(VTERM_KEY_ESCAPE);  // the click left the focus on Help
  ASSERT_TRUE(UtilityShown());
}

}  // namespace
