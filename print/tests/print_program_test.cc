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
#include "print/label_pdf.h"
#include "print/print.h"
#include "print/tests/pdf_inspect.h"
#include "print/tests/private_cups.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::ScratchDir;
using testsupport::Terminal;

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
    return Shows("Make sure that your printer is turned on");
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
  StartWithPort("a/b");
  AddTape("Miles Davis");
  OpenPrintUtility();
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
  setup.FormFeed.Set("abc");
  const std::string label = print::ComposeLabel(StoredTape(), false, print::DecodePrinterCodes(setup));
  EXPECT_NE(label, print::ComposeLabel(StoredTape(), true, print::DecodePrinterCodes(setup)));
  EXPECT_EQ(dir_.Read("OUT"), label);
}

// The "PDF" port writes each print as a new file named after the tape and
// shows its name; the screen is then as before.
TEST_F(PrintProgramTest, ThePdfPortWritesANewFileEachTimeAndShowsItsName) {
  StartWithPort("PDF");
  AddTape("Miles Davis");
  for (const std::string name : {"Miles_Davis.pdf", "Miles_Davis-2.pdf"}) {
    OpenPrintUtility();
    T().Key(VTERM_KEY_ENTER);  // Ok
    ASSERT_TRUE(T().Appears("Label written to " + name)) << T().Dump();
    ASSERT_TRUE(AtMenu());
    EXPECT_FALSE(T().Contains("Label written to")) << T().Dump();
    ASSERT_TRUE(dir_.Exists(name));
  }
  Quit();
  const std::string path = dir_.File("Miles_Davis.pdf");
  EXPECT_EQ(printtest::PdfPageCount(path), 1);
  const std::vector<printtest::PdfWord> words = printtest::PdfWords(path);
  EXPECT_NE(std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Miles"; }), words.end());
}

// A current folder that is gone takes no file: the error dialog says so.
TEST_F(PrintProgramTest, APdfThatCannotBeWrittenIsAnIoError) {
  const std::string work = dir_.File("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  StartWithPort("PDF", work);
  AddTape("Miles Davis");
  std::filesystem::remove_all(work);
  OpenPrintUtility();
  ASSERT_TRUE(OkFailsWith("I/O Error."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  T().Char('Q');
  EXPECT_EQ(T().WaitExit(), 0);
}

// "CUPS" for real, on a scheduler and printer of the test's own: the job
// goes to the default destination at its true size, and the printer gets
// the label the "PDF" port writes (the scheduler's filters may rewrite the
// file, so what it shows is compared). A stopped printer, and one that
// takes no jobs, are told as such.
TEST_F(PrintProgramTest, TheCupsPortPrintsTheLabelOnTheDefaultDestination) {
  printtest::PrivateCups cups(dir_.Path());
  ASSERT_TRUE(cups.Ready()) << cups.Log();
  // libcups looks for a default in the user's files and these names too.
  StartWithPort("CUPS", "", {"CUPS_SERVER=" + cups.Server(), "HOME=" + dir_.Path(), "LPDEST", "PRINTER"});
  AddTape("Miles Davis");
  OpenPrintUtility();
  T().Key(VTERM_KEY_ENTER);  // Ok
  ASSERT_TRUE(AtMenu());
  ASSERT_TRUE(T().WaitFor([&] { return cups.JobAttribute(1, "job-state") == "completed"; }, std::chrono::seconds(30)))
      << "job-state " << cups.JobAttribute(1, "job-state") << "\n"
      << cups.Log();
  EXPECT_EQ(cups.JobAttribute(1, "print-scaling"), "none");
  EXPECT_EQ(cups.JobAttribute(1, "job-name"), "Miles Davis");

  ASSERT_EQ(cups.Run({"cupsdisable", "Label"}), 0);
  OpenPrintUtility();
  ASSERT_TRUE(OkFailsWith("Printer not ready."));
  ASSERT_EQ(cups.Run({"cupsenable", "Label"}), 0);
  ASSERT_EQ(cups.Run({"cupsreject", "Label"}), 0);
  ASSERT_TRUE(OkFailsWith("I/O Error."));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(AtMenu());
  Quit();

  const std::vector<std::string> documents = cups.Documents();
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

}  // namespace
