// find and labels: the tapes a text picks out, and their labels by the sheet.
#include <cstdio>

#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;

std::vector<tapedb::TapeRecord> Collection() {
  tapedb::TapeRecord abba = TapeOf("ABBA", "Arrival", "Waterloo");
  abba.DateRecorded.Set("March  5, 1991");
  abba.SideATracks[2].Set("Dancing Queen");
  abba.SideBTracks[0].Set("Queen of Hearts");
  tapedb::TapeRecord bjork = TapeOf("BJ\x99RK", "Debut", "Post");  // Ö
  bjork.SideATracks[0].Set("Human Behaviour");
  tapedb::TapeRecord queen = TapeOf("Queen", "A Night at the Opera", "");
  return {queen, bjork, abba, TapeOf("Abbamania", "Tribute", "")};
}

TEST_F(TapesTest, FindListsTheTapesThatHoldTheTextInEitherCase) {
  MakeDatabase(Collection());
  struct Case {
    std::string text;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {"queen", 0,
       "ABBA | Arrival / Waterloo | March  5, 1991 | A3 Dancing Queen; B1 Queen of Hearts\n"
       "Queen | A Night at the Opera /  | \n"},
      {"bj\xC3\xB6rk", 0, "BJ\xC3\x96RK | Debut / Post | \n"},  // ö finds Ö
      {"behav", 0, "BJ\xC3\x96RK | Debut / Post |  | A1 Human Behaviour\n"},
      {"ABBA", 0, "ABBA | Arrival / Waterloo | March  5, 1991\nAbbamania | Tribute /  | \n"},
      {"opera", 0, "Queen | A Night at the Opera /  | \n"},
      {"1991", 1, ""},  // the date is shown, not searched
      {"nobody", 1, ""},
      {"\xE2\x82\xAC", 1, ""},  // no tape can hold a euro sign
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool({"find", c.text});
    EXPECT_EQ(run.code, c.code) << c.text << run;
    EXPECT_EQ(run.out, c.out) << c.text;
  }
}

std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[512];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  if (pipe != nullptr) ::pclose(pipe);
  return text;
}

int Pages(const std::string& pdf) {
  const std::string info = Output("pdfinfo '" + pdf + "'");
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Where on page 1 the word begins, in points from the left; -1 when absent.
double WordLeft(const std::string& pdf, const std::string& word) {
  const std::string boxes = Output("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -");
  const auto end = boxes.find("\">" + word + "</word>");
  if (end == std::string::npos) return -1;
  const auto at = boxes.rfind("xMin=\"", end);
  return std::stod(boxes.substr(at + 6));
}

TEST_F(TapesTest, LabelsLayTwoCardsSideBySideOnAPage) {
  MakeDatabase(Collection());
  const ToolRun all = Tool({"labels", "--all", "-o", "all.pdf"});
  ASSERT_EQ(all.code, 0) << all;
  EXPECT_EQ(all.out, "4 labels written to all.pdf\n");
  EXPECT_EQ(Pages(dir_.File("all.pdf")), 2);
  // In artist order, the first two side by side on an A4 page (595 points wide).
  EXPECT_LT(WordLeft(dir_.File("all.pdf"), "ABBA"), 100);
  EXPECT_GT(WordLeft(dir_.File("all.pdf"), "Abbamania"), 300);
  const ToolRun some = Tool({"labels", "--artist", "abba", "--output", "abba.pdf"});
  ASSERT_EQ(some.code, 0) << some;
  EXPECT_EQ(some.out, "2 labels written to abba.pdf\n");
  EXPECT_EQ(Pages(dir_.File("abba.pdf")), 1);

  const ToolRun none = Tool({"labels", "--artist", "nobody", "-o", "none.pdf"});
  EXPECT_EQ(none.code, 1) << none;
  EXPECT_FALSE(dir_.Exists("none.pdf"));
  EXPECT_EQ(Tool({"labels", "-o", "x.pdf"}).code, 2) << "--artist or --all";
  EXPECT_EQ(Tool({"labels", "--all"}).code, 2) << "-o is needed";
  EXPECT_EQ(Tool({"labels", "--all", "-o", dir_.File("no/such/folder.pdf")}).code, 1);
}

}  // namespace
}  // namespace tapes::test
