// "Print label" in the whole program: a copy of it in a scratch folder,
// its settings block naming the port, a tape added through the form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/cups_queue.h"
#include "print/label_pdf.h"
#include "print/print.h"
#include "print/tests/pdf_inspect.h"
#include "print/tests/private_cups.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::ScratchDir;
using testsupport::Terminal;

// Looks for the nodes by name without opening them, for the three numbers that LPT1 to LPT3 can
// stand for.
bool AnyPrinterNode() {
  for (const char* prefix : {"/dev/lp", "/dev/usb/lp"}) {
    for (int n = 0; n < 3; ++n) {
      struct stat st {};
      if (stat((prefix + std::to_string(n)).c_str(), &st) == 0) return true;
    }
  }
  return false;
}

class PrintProgramTest : public ::testing::Test {
 protected:
  // The copy in the scratch folder, run in `folder` (the scratch folder
  // unless given) with the environment changes `env`.
  void StartWithPort(const std::string& port, const std::string& folder = "",
                     const std::vector<std::string>& env = {}) {
    session_.Install(port);
    testsupport::Options options;
    options.Cwd(folder);
    for (const std::string& e : env) options.Env(e);
    ASSERT_TRUE(session_.StartAtMenu(options));
  }
  ::testing::AssertionResult AtMenu() { return session_.AtMenu(); }
  ::testing::AssertionResult Shows(const std::string& text) {
    if (!T().Appears(text)) return ::testing::AssertionFailure() << "no \"" << text << "\"\n" << T().Dump();
    if (!T().WaitForQuiet()) return ::testing::AssertionFailure() << "the screen does not settle";
    return ::testing::AssertionSuccess();
  }
  // Types the artist (the fourth field, after the date and the two choices).
  void AddTape(const std::string& artist) {
    T().Char('A');
    ASSERT_TRUE(Shows("CASSETTE TAPE DATABASE"));
    for (int i = 0; i < 3; ++i) T().Key(VTERM_KEY_TAB);
    T().Type(artist);
    T().Key(testsupport::FKey(2));
    ASSERT_TRUE(Shows("finished editing."));
    T().Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(AtMenu());
  }
  void OpenPrintUtility() {
    T().Char('P');
    ASSERT_TRUE(Shows("Make sure that your printer is turned on"));
  }
  // Ok in the Print Utility dialog brings the error dialog with `reason`;
  // its Cancel goes back to the Print Utility dialog.
  ::testing::AssertionResult OkFailsWith(const std::string& reason) {
    T().Key(VTERM_KEY_ENTER);  // Ok
    if (auto shown = Shows("Your printer is not responding."); !shown) return shown;
    std::string line = reason;
    line.resize(31, ' ');
    if (T().Text(25, 14, 31) != line) return ::testing::AssertionFailure() << "no \"" << reason << "\"\n" << T().Dump();
    T().Key(VTERM_KEY_ENTER);  // Cancel
    return Shows(" Print Utility ");
  }
  // The first tape of the database, as stored.
  tapedb::TapeRecord StoredTape() {
    tapedb::TapeRecord tape{};
    const std::string dat = dir_.Read("SONDRIX.DAT");
    EXPECT_GE(dat.size(), 2 * sizeof tape);
    if (dat.size() >= 2 * sizeof tape) std::memcpy(&tape, dat.data() + sizeof tape, sizeof tape);
    return tape;
  }
  void Quit() { EXPECT_TRUE(session_.Quit()); }
  Terminal& T() { return session_.T(); }

  ScratchDir dir_;
  testsupport::ProgramSession session_{dir_};
};

TEST_F(PrintProgramTest, AFilePortReceivesExactlyTheLabelOfTheAddedTape) {
  StartWithPort("OUT");
  AddTape("Miles Davis");

  OpenPrintUtility();
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  OpenPrintUtility();
  T().Key(VTERM_KEY_TAB);
  T().Key(VTERM_KEY_ENTER);  // Cancel
  ASSERT_TRUE(AtMenu());
  EXPECT_FALSE(dir_.Exists("OUT")) << "Cancel or Esc opened the port";
  EXPECT_EQ(T().Row(25).substr(0, 48), "Print a label for the currently selected record.") << T().Dump();

  OpenPrintUtility();
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(AtMenu());
  EXPECT_EQ(T().Row(25).substr(0, 48), "Print a label for the currently selected record.");
  Quit();
  const tapedb::TapeRecord tape = StoredTape();
  EXPECT_EQ(tape.Artist.View(), "Miles Davis");
  const std::string label = print::ComposeLabel(tape, true, print::DecodePrinterCodes(config::NewProgramFileSettings));
  EXPECT_EQ(dir_.Read("OUT"), label);
  EXPECT_NE(label.find("Miles Davis"), std::string::npos);
}

// A port file that cannot be made (there is no folder "a") fails the send:
// the error dialog says so, and the dialogs keep the hidden cursor.
TEST_F(PrintProgramTest, ALabelThatCannotBeSentIsAnIoErrorAndTheCursorStaysHidden) {
  // A file port passes CheckPrinter without a device being asked, so the failure comes from
  // SendLabel. That turns the normal cursor on before sending and must put the old shape back when
  // the send fails.
  StartWithPort("a/b");
  AddTape("Miles Davis");
  OpenPrintUtility();
  // The state before Ok, without which the later checks would not show that the cursor was
  // restored.
  EXPECT_FALSE(T().CursorVisible());
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(Shows("Your printer is not responding."));
  EXPECT_EQ(T().Text(25, 14, 31), "I/O Error.                     ");
  EXPECT_FALSE(T().CursorVisible());
  T().Key(VTERM_KEY_ENTER);  // Cancel
  ASSERT_TRUE(Shows("Make sure that your printer is turned on"));
  EXPECT_FALSE(T().CursorVisible());
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  Quit();
}

TEST_F(PrintProgramTest, OkOnAMachineWithoutAPrinterShowsThatThePortDoesNotExist) {
  if (AnyPrinterNode()) GTEST_SKIP() << "this machine has a printer node; the test would use it";
  StartWithPort("LPT1");
  AddTape("Miles Davis");
  OpenPrintUtility();
  ASSERT_TRUE(OkFailsWith("Printer port does not exist."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  Quit();
}

// "Configure printer" takes effect at once: the next label of the same run
// has the plain frame and the form feed typed there (letters: no bytes).
TEST_F(PrintProgramTest, APrinterSetupAcceptedHoldsForTheNextLabel) {
  StartWithPort("OUT");
  AddTape("Miles Davis");
  T().Char('C');
  ASSERT_TRUE(Shows("Does your printer support"));
  T().Type("n");
  for (int i = 0; i < 4; ++i) T().Key(VTERM_KEY_TAB);
  // Empties the field first, so that the form feed becomes "abc" alone and is not added to the
  // code already there.
  T().Char('y', VTERM_MOD_CTRL);
  T().Type("abc");
  T().Key(testsupport::FKey(2));
  ASSERT_TRUE(Shows("finished editing."));
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(AtMenu());
  OpenPrintUtility();
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(AtMenu());
  Quit();
  config::SettingsBlock setup = config::NewProgramFileSettings;
  // "abc" is one group that does not read as a number, so DecodePrinterCode turns it into a single
  // zero byte.
  setup.FormFeed.Set("abc");
  const std::string label = print::ComposeLabel(StoredTape(), false, print::DecodePrinterCodes(setup));
  // The two frames must differ, or the comparison below would not show that the "n" took effect.
  EXPECT_NE(label, print::ComposeLabel(StoredTape(), true, print::DecodePrinterCodes(setup)));
  EXPECT_EQ(dir_.Read("OUT"), label);
}

// The Print Utility dialog's two lines (inner row 3 is screen row 10; a
// line padded to 40 and centred in 51 starts at column 20).
::testing::AssertionResult UtilityLinesAre(Terminal& t, const std::string& first, const std::string& second) {
  std::string a = first, b = second;
  a.resize(40, ' ');
  b.resize(40, ' ');
  if (t.Text(20, 10, 40) == a && t.Text(20, 11, 40) == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not \"" << first << "\" / \"" << second << "\"\n" << t.Dump();
}

// The "PDF" port says what Ok does, writes each print as a new file named
// after the tape and shows its name until a key is pressed; the screen is
// then as before.
TEST_F(PrintProgramTest, ThePdfPortWritesANewFileEachTimeAndShowsItsName) {
  StartWithPort("PDF");
  AddTape("Miles Davis");
  for (const std::string name : {"Miles_Davis.pdf", "Miles_Davis-2.pdf"}) {
    T().Char('P');
    ASSERT_TRUE(Shows("The label will be written as a PDF file"));
    EXPECT_TRUE(
        UtilityLinesAre(T(), "The label will be written as a PDF file", "in the folder Sondrix was started in."));
    EXPECT_NE(T().Row(15).find("Cancel"), std::string::npos) << "the same buttons\n" << T().Dump();
    T().Key(VTERM_KEY_ENTER);  // Ok
    ASSERT_TRUE(Shows("Label written to " + name));
    EXPECT_TRUE(T().Contains("Label written to " + name)) << "gone before a key was pressed";
    ASSERT_TRUE(dir_.Exists(name));
    T().Char('x');
    ASSERT_TRUE(AtMenu());
    EXPECT_FALSE(T().Contains("Label written to")) << T().Dump();
  }
  Quit();
  const std::string path = dir_.File("Miles_Davis.pdf");
  EXPECT_EQ(printtest::PdfPageCount(path), 1);
  const std::vector<printtest::PdfWord> words = printtest::PdfWords(path);
  EXPECT_NE(std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Miles"; }), words.end());
}

// The five ports of a printer keep the dialog's lines as they were.
TEST_F(PrintProgramTest, APrinterPortKeepsTheDialogsLines) {
  StartWithPort("LPT2");
  AddTape("Miles Davis");
  OpenPrintUtility();
  EXPECT_TRUE(UtilityLinesAre(T(), "Make sure that your printer is turned on", "and that the paper is aligned."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  Quit();
}

// A current folder that is gone takes no file: the error dialog says so.
TEST_F(PrintProgramTest, APdfThatCannotBeWrittenIsAnIoError) {
  const std::string work = dir_.File("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  StartWithPort("PDF", work);
  AddTape("Miles Davis");
  std::filesystem::remove_all(work);
  T().Char('P');
  ASSERT_TRUE(Shows("The label will be written as a PDF file"));
  ASSERT_TRUE(OkFailsWith("I/O Error."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  T().Char('Q');
  EXPECT_EQ(T().WaitExit(), 0);
}

// The error dialog's lines under the reason, as the scheduler gave them
// (inner row 7 on is screen row 15 on, centred as the other lines).
::testing::AssertionResult DetailIs(Terminal& t, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    line.resize(std::max<std::size_t>(line.size(), 31), ' ');
    const int col = 23 + (36 - static_cast<int>(line.size())) / 2;
    if (t.Text(col, 15 + static_cast<int>(i), static_cast<int>(line.size())) != line) {
      return ::testing::AssertionFailure() << "no \"" << lines[i] << "\" under the reason\n" << t.Dump();
    }
  }
  return ::testing::AssertionSuccess();
}

class CupsProgramTest : public PrintProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Ready()) << cups_.Log();
    // libcups looks for a default in the user's files and these names too.
    StartWithPort("CUPS", "", {"CUPS_SERVER=" + cups_.Server(), "HOME=" + dir_.Path(), "LPDEST", "PRINTER"});
    AddTape("Miles Davis");
  }
  // Ok in the Print Utility dialog sends a job: its notice stands until a key.
  ::testing::AssertionResult OkSendsJob(int job) {
    T().Key(VTERM_KEY_ENTER);  // Ok
    const std::string notice = "Label sent to Label as job " + std::to_string(job) + ".";
    if (auto shown = Shows(notice); !shown) return shown;
    T().Char('x');
    return AtMenu();
  }
  // Ok brings the error dialog with `reason` and the scheduler's `detail`.
  ::testing::AssertionResult OkFailsWith(const std::string& reason, const std::vector<std::string>& detail,
                                         std::chrono::seconds limit = std::chrono::seconds(5)) {
    T().Key(VTERM_KEY_ENTER);  // Ok
    if (!T().Appears("Your printer is not responding.", limit)) return ::testing::AssertionFailure() << T().Dump();
    if (!T().WaitForQuiet()) return ::testing::AssertionFailure() << "the screen does not settle";
    std::string line = reason;
    line.resize(31, ' ');
    if (T().Text(25, 14, 31) != line) return ::testing::AssertionFailure() << "no \"" << reason << "\"\n" << T().Dump();
    if (auto shown = DetailIs(T(), detail); !shown) return shown;
    T().Key(VTERM_KEY_ENTER);  // Cancel
    return Shows("The label will be sent to the printer");
  }

  printtest::PrivateCups cups_{dir_.Path()};
};

// "CUPS" for real, on a scheduler and printer of the test's own: the
// dialog names the queue, the job goes to the default destination at its
// true size and is told with its number, and the printer gets the label
// the "PDF" port writes (the scheduler's filters may rewrite the file, so
// what it shows is compared). A stopped printer, a queue that takes no
// jobs, a printer gone away and a queue deleted are told as such, with the
// scheduler's words.
TEST_F(CupsProgramTest, TheCupsPortPrintsTheLabelOnTheDefaultDestination) {
  T().Char('P');
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  EXPECT_TRUE(UtilityLinesAre(T(), "The label will be sent to the printer", "Label"));
  ASSERT_TRUE(OkSendsJob(1));
  ASSERT_TRUE(T().WaitFor([&] { return cups_.JobAttribute(1, "job-state") == "completed"; }, std::chrono::seconds(30)))
      << "job-state " << cups_.JobAttribute(1, "job-state") << "\n"
      << cups_.Log();
  EXPECT_EQ(cups_.JobAttribute(1, "print-scaling"), "none");
  EXPECT_EQ(cups_.JobAttribute(1, "job-name"), "Miles Davis");

  ASSERT_EQ(cups_.Run({"cupsdisable", "-r", "Gone to lunch", "Label"}), 0);
  T().Char('P');
  ASSERT_TRUE(OkFailsWith("Printer not ready.", {"Gone to lunch"}));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  ASSERT_EQ(cups_.Run({"cupsenable", "Label"}), 0);
  ASSERT_EQ(cups_.Run({"cupsreject", "Label"}), 0);
  T().Char('P');
  ASSERT_TRUE(OkFailsWith("Printer not ready.", {"Rejecting Jobs"}));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  ASSERT_EQ(cups_.Run({"cupsaccept", "Label"}), 0);

  // The printer goes away: the first job is taken and waits, and says so;
  // the next label is told what the scheduler says.
  cups_.EndPrinter();
  T().Char('P');
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  ASSERT_TRUE(OkSendsJob(2));
  ASSERT_TRUE(
      T().WaitFor([&] { return !cups_.PrinterAttribute("printer-state-message").empty(); }, std::chrono::seconds(30)))
      << cups_.Log();
  T().Char('P');
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(Shows("Your printer is not responding."));
  EXPECT_EQ(T().Text(25, 14, 31), "Printer busy.                  ");
  // The scheduler's words as they stand (they change as its backend retries).
  EXPECT_NE(T().Text(23, 15, 36), std::string(36, ' ')) << "no words of the scheduler's\n" << T().Dump();
  T().Key(VTERM_KEY_ENTER);  // Cancel
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());

  ASSERT_EQ(cups_.Run({"lpadmin", "-x", "Label"}), 0);
  T().Char('P');
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  EXPECT_TRUE(UtilityLinesAre(T(), "The label will be sent to the printer", ""));
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(Shows("Your printer is not responding."));
  EXPECT_EQ(T().Text(25, 14, 31), "Printer port does not exist.   ");
  EXPECT_TRUE(DetailIs(T(), {"No CUPS printer is the default."}));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  Quit();

  const std::vector<std::string> documents = cups_.Documents();
  ASSERT_EQ(documents.size(), 1u) << "one job reached the printer";
  const std::string& received = documents[0];
  const std::string label =
      print::ComposeLabel(StoredTape(), true, print::DecodePrinterCodes(config::NewProgramFileSettings));
  // The printer's own paper may differ from the system's (the scheduler puts
  // the page on it unscaled and centred): the card lies centred on it all the
  // same, at its true size.
  EXPECT_EQ(printtest::PdfPageCount(received), 1);
  const print::Paper paper = printtest::PdfPageSize(received);
  printtest::ExpectWordsOf(received, 1, label, true, printtest::CentredCard(paper));
  printtest::ExpectFrameOf(received, 1, printtest::CentredCard(paper));
}

// A scheduler that takes the connection and answers nothing: after the
// time limit the printer is not ready, and the dialog says why.
TEST_F(CupsProgramTest, ASchedulerThatHangsIsNotReadyAfterTheTimeLimit) {
  T().Char('P');
  ASSERT_TRUE(Shows("The label will be sent to the printer"));
  cups_.FreezeScheduler(true);
  const auto limit = std::chrono::seconds(platform::kCupsTimeLimitSeconds * 3);
  ASSERT_TRUE(OkFailsWith("Printer not ready.", {"The CUPS scheduler did not answer", "within 10 s."}, limit));
  cups_.FreezeScheduler(false);
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  Quit();
  EXPECT_TRUE(cups_.Documents().empty());
}

}  // namespace
