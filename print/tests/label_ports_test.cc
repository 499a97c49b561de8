// The label on the "PDF" and "CUPS" ports: the file's name made from the
// tape, files never written over, and the job the CUPS queue is given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "print/label_ports.h"
#include "print/print.h"
#include "print/tests/pdf_inspect.h"
#include "tests/support/fake_cups_queue.h"
#include "tests/support/scratch.h"

namespace print {
namespace {

tapedb::TapeRecord Tape(const std::string& artist, const std::string& a, const std::string& b) {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  tape.Artist.Set(artist);
  tape.SideATitle.Set(a);
  tape.SideBTitle.Set(b);
  return tape;
}

TEST(LabelPortsTest, TheFileNameKeepsOnlySafeCharactersOfTheTape) {
  struct Case {
    const char* artist;
    const char* a;
    const char* b;
    const char* stem;
  };
  // clang-format off
  const Case kCases[] = {
      {"Miles Davis", "Kind of Blue", "Sketches of Spain", "Miles_Davis-Kind_of_Blue-Sketches_of_Spain"},
      {"Miles Davis", "", "", "Miles_Davis"},
      {"", "", "Side B", "Side_B"},
      {"", "", "", "label"},
      {"../../etc/passwd", "", "", "etc_passwd"},
      {"-rf *", "", "", "rf"},
      {"AC/DC", "Back in Black", "", "AC_DC-Back_in_Black"},
      {"Mot\x94rhead", "Ac\x82 of Spades", "", "Motorhead-Ace_of_Spades"},
      {"\xB3\xC4 ", ".", "Tape 2", "Tape_2"},
      {"$(reboot)", "`x`", "a;b|c", "reboot-x-a_b_c"},
      {"Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc", "Abcdefghijklmnopqrstuvwxyzabcdefghij", "",
       "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab"},
      {"Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyza", "Kb", "", "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyza"},
  };
  // clang-format on
  for (const Case& c : kCases) EXPECT_EQ(LabelFileStem(Tape(c.artist, c.a, c.b)), c.stem) << c.artist;
  EXPECT_EQ(LabelTitle(Tape("Mot\x94rhead", "Ace", "")), "Mot\u00f6rhead - Ace");
  EXPECT_EQ(LabelTitle(Tape("Miles Davis", "Kind of Blue", "Sketches")), "Miles Davis - Kind of Blue / Sketches");
}

class InFolder {
 public:
  explicit InFolder(const std::string& path) {
    EXPECT_NE(getcwd(before_, sizeof before_), nullptr);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~InFolder() { EXPECT_EQ(chdir(before_), 0); }

 private:
  char before_[4096] = {};
};

// Another file of the same name (another tape's label, or anything else) is
// never written over: the label takes the next free number.
TEST(LabelPortsTest, ALabelFileIsAlwaysANewFile) {
  testsupport::ScratchDir dir;
  InFolder in(dir.Path());
  dir.Write("Miles_Davis.pdf", "someone else's");
  ASSERT_EQ(symlink("elsewhere", "Miles_Davis-2.pdf"), 0);
  const tapedb::TapeRecord tape = Tape("Miles Davis", "", "");
  const std::string label = ComposeLabel(tape, true, DecodePrinterCodes(config::NewProgramFileSettings));
  EXPECT_EQ(detail::WritePdfLabel(tape, true, label), "Miles_Davis-3.pdf");
  EXPECT_EQ(detail::WritePdfLabel(tape, true, label), "Miles_Davis-4.pdf");
  EXPECT_EQ(dir.Read("Miles_Davis.pdf"), "someone else's");
  EXPECT_FALSE(dir.Exists("elsewhere"));
  const std::string path = dir.File("Miles_Davis-3.pdf");
  EXPECT_EQ(printtest::PdfPageCount(path), 1);
  EXPECT_EQ(printtest::PdfWords(path).at(0).text, "Date");
}

TEST(LabelPortsTest, TheCupsJobIsTheLabelsPdfNamedAfterTheTape) {
  testsupport::ScratchDir dir;
  testsupport::FakeCupsQueue cups;
  cups.destination = platform::CupsDestination{"Office", platform::kCupsIdle, {}, "", true};
  const tapedb::TapeRecord tape = Tape("Miles Davis", "Kind of Blue", "");
  const std::string label = ComposeLabel(tape, true, DecodePrinterCodes(config::NewProgramFileSettings));
  const platform::CupsJob job = detail::SendCupsLabel(tape, true, label);
  ASSERT_EQ(job.outcome, platform::CupsJob::Outcome::kTaken);
  EXPECT_EQ(job.queue, "Office");
  EXPECT_EQ(job.id, 1);
  ASSERT_EQ(cups.jobs.size(), 1u);
  EXPECT_EQ(cups.jobs[0].name, "Miles Davis - Kind of Blue");
  const std::string path = dir.Write("job.pdf", cups.jobs[0].pdf);
  const std::vector<printtest::PdfWord> words = printtest::PdfWords(path);
  EXPECT_NE(std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Miles"; }), words.end());
  EXPECT_TRUE(dir.List() == std::vector<std::string>{"job.pdf"}) << "no file of its own is left";

  cups.refuses_jobs = true;
  const platform::CupsJob refused = detail::SendCupsLabel(tape, true, label);
  EXPECT_EQ(refused.outcome, platform::CupsJob::Outcome::kRefused);
  EXPECT_EQ(refused.message, cups.refusal);
  cups.silent = true;
  EXPECT_EQ(detail::SendCupsLabel(tape, true, label).message, "The CUPS scheduler did not answer within 10 s.");
}

}  // namespace
}  // namespace print
