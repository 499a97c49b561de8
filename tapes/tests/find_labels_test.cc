// find and labels: the tapes a text picks out, and their labels by the sheet.
#include <cstdint>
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
  const ToolRun all = Tool({"labels", "--all", "-o", "all.pdf", "--paper", "a4"});
  ASSERT_EQ(all.code, 0) << all;
  EXPECT_EQ(all.out, "4 labels written to all.pdf\n");
  EXPECT_EQ(Pages(dir_.File("all.pdf")), 2);
  // In artist order, the first two side by side on an A4 page turned
  // (842 points wide).
  EXPECT_LT(WordLeft(dir_.File("all.pdf"), "ABBA"), 421);
  EXPECT_GT(WordLeft(dir_.File("all.pdf"), "Abbamania"), 421);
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

std::string PageSize(const std::string& pdf) {
  const std::string info = Output("pdfinfo '" + pdf + "'");
  const auto at = info.find("Page size:");
  return at == std::string::npos ? "" : info.substr(at + 10, info.find('\n', at) - at - 10);
}

std::uint32_t BigEndian32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && at + i < s.size(); ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The sheet's options: the paper, the first slot, PNG pages, standard
// output, and what each refuses.
TEST_F(TapesTest, LabelsTakeThePaperTheFirstSlotAndTheFormatGiven) {
  MakeDatabase(Collection());
  const ToolRun letter = Tool({"labels", "--all", "--paper", "letter", "-o", "letter.pdf"});
  ASSERT_EQ(letter.code, 0) << letter;
  EXPECT_NE(PageSize(dir_.File("letter.pdf")).find("792 x 612 pts"), std::string::npos)
      << PageSize(dir_.File("letter.pdf"));

  // --start 2: ABBA in the right-hand slot of page 1, three more on pages 2 and 3.
  const ToolRun start = Tool({"labels", "--all", "--paper", "a4", "--start", "2", "-o", "start.pdf"});
  ASSERT_EQ(start.code, 0) << start;
  EXPECT_EQ(Pages(dir_.File("start.pdf")), 3);
  EXPECT_GT(WordLeft(dir_.File("start.pdf"), "ABBA"), 421);

  const ToolRun out = Tool({"labels", "--artist", "queen", "-o", "-"});
  ASSERT_EQ(out.code, 0) << out;
  EXPECT_EQ(out.out.substr(0, 5), "%PDF-");
  EXPECT_EQ(out.err, "1 label written to standard output\n");

  const ToolRun one_png = Tool({"labels", "--artist", "abba", "--format", "png", "-o", "abba.png"});
  ASSERT_EQ(one_png.code, 0) << one_png;
  EXPECT_EQ(one_png.out, "2 labels written to abba.png\n");
  const std::string png = dir_.Read("abba.png");
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(BigEndian32(png, 16), 3508u) << "A4 turned at 300 dpi";
  const ToolRun pngs = Tool({"labels", "--all", "--format", "png", "-o", "all.png"});
  ASSERT_EQ(pngs.code, 0) << pngs;
  EXPECT_EQ(pngs.out, "4 labels written to all-1.png and all-2.png\n");
  EXPECT_FALSE(dir_.Exists("all.png"));
  const ToolRun png_out = Tool({"labels", "--all", "--format", "png", "-o", "-"});
  EXPECT_EQ(png_out.code, 1) << "two pages are not one PNG";
  EXPECT_EQ(png_out.out, "");

  struct Refused {
    std::vector<std::string> args;
    int code;
  };
  const Refused refused[] = {
      {{"--paper", "a5"}, 2}, {{"--format", "svg"}, 2}, {{"--marks", "cut"}, 2},
      {{"--start", "0"}, 2},  {{"--start", "x"}, 2},    {{"--start", "3"}, 2},  // two slots on a page
      {{"--artist", ""}, 2},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> args = {"labels", "-o", "refused.pdf"};
    if (r.args[0] != "--artist") args.push_back("--all");
    args.insert(args.end(), r.args.begin(), r.args.end());
    EXPECT_EQ(Tool(args).code, r.code) << r.args[0] << " " << r.args[1];
  }
  EXPECT_FALSE(dir_.Exists("refused.pdf"));
}

// --artist matches as find does: "MOTÖR" (Ö in UTF-8) finds Motörhead.
TEST_F(TapesTest, LabelsMatchTheArtistAsFindDoes) {
  MakeDatabase({TapeOf("Mot\x94rhead", "Ace of Spades"), TapeOf("Queen")});
  for (const std::string artist : {"MOT\xC3\x96R", "mot\xC3\xb6r", "\xC3\xb6rh"}) {
    const ToolRun run = Tool({"labels", "--artist", artist, "-o", "m.pdf"});
    EXPECT_EQ(run.code, 0) << artist << run;
    EXPECT_EQ(run.out, "1 label written to m.pdf\n") << artist;
  }
  EXPECT_EQ(Tool({"find", "MOT\xC3\x96R"}).code, 0);
}

// The text is folded as the form and import fold what they store: a tape
// stored from "Gdańsk" (kept as "Gdansk") is found by "Gdańsk". A character
// with no form in the code page is still one no tape can hold.
TEST_F(TapesTest, FindAndLabelsFoldTheTextAsTheTapeWasStored) {
  MakeDatabase({TapeOf("Orchestra of Gdansk", "L\xA2"
                                              "dz - Live"),
                TapeOf("Queen")});
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string said;  // on standard output, or on standard error when the code is 1
  };
  const Case cases[] = {
      {{"find", "Gda\xC5\x84sk"}, 0, "Orchestra of Gdansk"},
      {{"find", "\xC5\x81\xC3\xB3"
                "d\xC5\xBA \xE2\x80\x94 live"},
       0,
       "Orchestra of Gdansk"},  // Łódź — live
      {{"labels", "--artist", "GDA\xC5\x83SK", "-o", "g.pdf"}, 0, "1 label written to g.pdf\n"},
      {{"find", "\xE2\x99\xAA"}, 1, "so no tape can hold the text"},  // ♪
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.code, c.code) << run;
    EXPECT_THAT(c.code == 0 ? run.out : run.err, HasSubstr(c.said)) << run;
  }
}

}  // namespace
}  // namespace tapes::test
