// Import: every row checked before anything is written, files as
// spreadsheets write them, tapes already there, and a full disk part way.
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/iofault.h"
#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(TapesTest, BadRowsAreAllReportedAndNothingIsAdded) {
  struct Case {
    std::string row;
    std::string report;
  };
  // clang-format off
  const Case cases[] = {
      {"ABBA,Yes,Chrome," + std::string(31, 'x'), "in.csv:2: A1: 31 characters, at most 30"},
      {std::string(56, 'a') + ",Yes,Chrome,", "in.csv:2: Artist: 56 characters, at most 55"},
      {"Caf\xC3\xA9 \xE2\x82\xAC,Yes,Chrome,",
       "in.csv:2: Artist: \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"},
      {"Bad,Dolby X,Chrome,",
       "in.csv:2: NoiseReduction: \"Dolby X\" is not a noise reduction of the program's list"},
      {"Bad,Yes,Chrom,", "in.csv:2: Bias: \"Chrom\" is not a bias of the program's list"},
      {"Short,Yes", "in.csv:2: has 2 fields, the header 4"},
      {"Tab\there,Yes,Chrome,", "in.csv:2: Artist: the control character U+0009 is not in code page 437"},
      {"\xFF\xFE,Yes,Chrome,", "in.csv:2: Artist: not UTF-8 text"},
  };
  // clang-format on
  MakeDatabase({TapeOf("Kept")});
  const std::string before = Files();
  for (const Case& c : cases) {
    // The bad row between two good ones: neither of those is added either.
    dir_.Write("in.csv", "Artist,NoiseReduction,Bias,A1\r\nGood,Yes,Chrome,x\r\n" + c.row + "\r\nAlso,No,Metal,y\r\n");
    const ToolRun run = Tool({"import", "in.csv"});
    std::string report = c.report;
    report.replace(report.find(":2:"), 3, ":3:");
    EXPECT_EQ(run.code, 1) << c.row;
    EXPECT_THAT(run.err, HasSubstr(report)) << run;
    EXPECT_THAT(run.err, HasSubstr("in.csv: nothing was imported")) << run;
    EXPECT_EQ(Files(), before) << c.row;
  }
}

// Text code page 437 lacks is folded into its nearest form, with a note
// for each field so stored; --strict refuses it instead, naming the first
// such character and its fold. Text the code page holds is stored as it is.
TEST_F(TapesTest, TextTheCodePageLacksIsFoldedWithANoteOrRefusedWhenStrict) {
  struct Case {
    std::string given;   // UTF-8
    std::string stored;  // UTF-8 of what is stored; empty: as given
    std::string strict;  // the refusal with --strict
  };
  // clang-format off
  const Case cases[] = {
      {"Orchestra of Gda\xC5\x84sk and \xC5\x81\xC3\xB3" "d\xC5\xBA", "Orchestra of Gdansk and L\xC3\xB3" "dz",
       "\"\xC5\x84\" (U+0144) is not in code page 437 (without --strict it is stored as \"n\")"},
      {"Rock \xE2\x80\x93 Roll \xE2\x80\xA6 \xE2\x80\x9Clive\xE2\x80\x9D", "Rock - Roll ... \"live\"",
       "\"\xE2\x80\x93\" (U+2013) is not in code page 437 (without --strict it is stored as \"-\")"},
      {"\xE2\x80\xA2 Dots", "\xE2\x88\x99 Dots",
       "\"\xE2\x80\xA2\" (U+2022) is a printer's control code in code page 437 (07h) (without --strict it is "
       "stored as \"\xE2\x88\x99\")"},
      {"Bj\xC3\xB6rk \xC3\xA9t\xC3\xA9", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    for (const char* extension : {".DAT", ".IX", ".JNL"})
      std::filesystem::remove(dir_.File(std::string("SONDRIX") + extension));
    dir_.Write("in.csv", "Artist\n" + c.given + "\n");
    const ToolRun strict = Tool({"import", "--strict", "in.csv"});
    if (c.strict.empty()) {
      EXPECT_EQ(strict.code, 0) << strict;
    } else {
      EXPECT_EQ(strict.code, 1) << strict;
      EXPECT_THAT(strict.err, HasSubstr("in.csv:2: Artist: " + c.strict)) << strict;
      const ToolRun folded = Tool({"import", "in.csv"});
      EXPECT_EQ(folded.code, 0) << folded;
      EXPECT_THAT(folded.err, HasSubstr("in.csv:2: Artist: \"" + c.given + "\" stored as \"" + c.stored + "\""));
    }
    const std::string stored = c.stored.empty() ? c.given : c.stored;
    EXPECT_THAT(Tool({"export", "--format", "jsonl"}).out, HasSubstr("\"Artist\":" + nlohmann::json(stored).dump()));
  }
}

// JSON that does not parse is told in the tool's words, at its line and
// column, and nothing is imported; a number too large for the library is
// one such fault.
TEST_F(TapesTest, JsonFaultsAreToldWithTheirLineAndColumn) {
  struct Case {
    std::string text;
    std::string report;
  };
  // clang-format off
  const Case cases[] = {
      {"[{\"Artist\":1e999}]", "in.json:1: not valid JSON at column 16: the number 1e999 is out of range"},
      {"[\n {\"Artist\":\"x\",}\n]",
       "in.json:2: not valid JSON at column 16: unexpected '}'; expected a text in double quotes"},
      {"[{\"Artist\":\"x\"", "in.json:1: not valid JSON at column 15: the text ends before the JSON does"},
      {"{\"Artist\":\"a\"}\n{\"Artist\":\"b\x01\"}",
       "in.json:2: not valid JSON at column 13: a control character inside a text must be written as an escape"},
      {"[{\"Artist\":tru}]", "in.json:1: not valid JSON at column 15: not a value"},
  };
  // clang-format on
  for (const Case& c : cases) {
    dir_.Write("in.json", c.text);
    const ToolRun run = Tool({"import", "in.json"});
    EXPECT_EQ(run.code, 1) << run;
    EXPECT_THAT(run.err, HasSubstr("sondrix-tapes: " + c.report)) << run;
    EXPECT_THAT(run.err, HasSubstr("in.json: nothing was imported")) << run;
    EXPECT_THAT(run.err, Not(HasSubstr("json.exception"))) << run;
  }
  EXPECT_FALSE(dir_.Exists("SONDRIX.DAT"));
}

TEST_F(TapesTest, EveryBadRowIsReportedWithItsLine) {
  dir_.Write("in.json", "[\n  {\"Artist\": \"One\", \"Bias\": \"Plastic\"},\n  {\"Artist\": \"Two\"},\n"
                        "  {\"Artist\": \"Three\",\n   \"SideATracks\": [\"ok\", 7]}\n]\n");
  const ToolRun run = Tool({"import", "in.json", "NEW"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("in.json:2: Bias: \"Plastic\" is not a bias")) << run;
  EXPECT_THAT(run.err, HasSubstr("in.json:4: A2: not a text")) << run;
  EXPECT_FALSE(dir_.Exists("NEW.DAT")) << "nothing is made for a refused file";
}

TEST_F(TapesTest, ASpreadsheetsCsvIsRead) {
  // A byte-order mark, CRLF, columns in another order, some left out, quoted fields.
  dir_.Write("sheet.csv", "\xEF\xBB\xBF"
                          "B2,Artist,DateRecorded\r\n\"two, \"\"2\"\"\",Caf\xC3\xA9,\"May 1, 1990\"\r\n\r\n");
  const ToolRun run = Tool({"import", "sheet.csv"});
  ASSERT_EQ(run.code, 0) << run;
  const ToolRun out = Tool({"export", "--format", "jsonl"});
  EXPECT_THAT(out.out, HasSubstr("\"DateRecorded\":\"May 1, 1990\",\"NoiseReduction\":\"Yes\",\"Bias\":\"Chrome\","
                                 "\"Artist\":\"Caf\xC3\xA9\""));
  EXPECT_THAT(out.out, HasSubstr("\"SideBTracks\":[\"\",\"two, \\\"2\\\"\"")) << out.out;
  // A quoted field left open is reported where it began.
  dir_.Write("open.csv", "Artist,A1\nfine,\"x\"\"y\"\nopen,\"never\nclosed\n");
  EXPECT_THAT(Tool({"import", "open.csv"}).err, HasSubstr("open.csv:3: a quoted field is not closed"));
  // A line end inside a field is a character a tape cannot hold.
  dir_.Write("lines.csv", "Artist,A1\n\"x\",\"two\nlines\"\n");
  EXPECT_THAT(Tool({"import", "lines.csv"}).err, HasSubstr("lines.csv:2: A1: the control character U+000A"));
}

// Files as spreadsheets write them in many places: semicolons or tabs
// between the cells, rows of empty cells below the table, empty choice
// cells, names and choices in another case. Each gives the one tape.
TEST_F(TapesTest, SpreadsheetHabitsAreRead) {
  const std::string tape = "\"NoiseReduction\":\"Dolby B\",\"Bias\":\"Chrome\",\"Artist\":\"ABBA\","
                           "\"SideATitle\":\"Gold; \\\"Greatest\\\"\"";
  // clang-format off
  const std::string files[] = {
      "artist;SIDEATITLE;noisereduction;bias\r\nABBA;\"Gold; \"\"Greatest\"\"\";dolby b;CHROME\r\n;;;\r\n;;;\r\n",
      "Artist\tSideATitle\tNoiseReduction\tBias\nABBA\tGold; \"Greatest\"\tDolby B\t\n\t\t\t\n",
      "Artist,SideATitle,NoiseReduction,Bias\nABBA,\"Gold; \"\"Greatest\"\"\",Dolby B,\n,,,\n",
  };
  // clang-format on
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::filesystem::remove(dir_.File("SONDRIX.DAT"));
    std::filesystem::remove(dir_.File("SONDRIX.IX"));
    dir_.Write("sheet.csv", file);
    const ToolRun run = Tool({"import", "sheet.csv"});
    ASSERT_EQ(run.code, 0) << run;
    EXPECT_EQ(run.out, "1 tape added to SONDRIX\n");
    EXPECT_THAT(Tool({"export", "--format", "jsonl"}).out, HasSubstr(tape));
  }
  // A header that no separator reads says which were tried.
  dir_.Write("bars.csv", "Artist|SideATitle\nABBA|Gold\n");
  const ToolRun bars = Tool({"import", "bars.csv"});
  EXPECT_EQ(bars.code, 1);
  EXPECT_THAT(bars.err, HasSubstr("bars.csv:1: Artist|SideATitle: not a column of a tape"));
  EXPECT_THAT(bars.err, HasSubstr("bars.csv:1: the header was read with each of the separators a spreadsheet writes "
                                  "(comma, semicolon, tab), and none gives only columns of a tape"));
}

TEST_F(TapesTest, TapesAlreadyThereAreSkippedUnlessAllowed) {
  MakeDatabase({TapeOf("Stored", "A")});
  dir_.Write("in.csv", "Artist,SideATitle\nStored,A\nNew,B\nNew,B\nStored,other\n");
  const ToolRun dry = Tool({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(dry.code, 0) << dry;
  EXPECT_EQ(dry.out, "would add: in.csv:3: New / B / \nwould add: in.csv:5: Stored / other / \n"
                     "2 tapes would be added to SONDRIX (2 skipped: 1 already in the database, 1 repeating an "
                     "earlier line)\n");
  EXPECT_THAT(dry.err, HasSubstr("in.csv:2: the same tape as record 1 of the database; skipped"));
  EXPECT_THAT(dry.err, HasSubstr("in.csv:4: the same tape as line 3 of the file; skipped"));
  const std::string before = Files();
  EXPECT_EQ(Tool({"import", "-n", "in.csv"}).code, 0);
  EXPECT_EQ(Files(), before) << "a dry run writes nothing";

  EXPECT_EQ(Tool({"import", "in.csv"}).out,
            "2 tapes added to SONDRIX (2 skipped: 1 already in the database, 1 repeating an earlier line)\n");
  EXPECT_EQ(Tool({"import", "--allow-duplicates", "in.csv"}).out, "4 tapes added to SONDRIX\n");
  const ToolRun list = Tool({"find", "new"});
  EXPECT_EQ(list.out, "New | B /  | \nNew | B /  | \nNew | B /  | \n");
}

// Every call that needs new space on the disk fails from the k-th on: the
// import takes back what it added, through the tape layer, and says so.
// Into an empty database, the bulk import takes out its records and pages.
TEST_F(TapesTest, AFullDiskPartWayLeavesTheDatabaseAsItWas) {
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "holding tapes");
    std::vector<tapedb::TapeRecord> stored;
    for (int i = 0; i < (empty ? 0 : 70); ++i) stored.push_back(TapeOf("Stored " + std::to_string(i), "A", "B"));
    std::string file = "Artist,SideATitle,A1\n";
    for (int i = 0; i < 150; ++i) file += "Imported " + std::to_string(i) + ",T" + std::to_string(i) + ",track\n";
    dir_.Write("in.csv", file);
    std::size_t taken_back = 0;
    for (uint32_t k = 1;; k += k / 2 + 1) {
      for (const char* extension : {".DAT", ".IX", ".JNL"})
        std::filesystem::remove(dir_.File(std::string("SONDRIX") + extension));
      MakeDatabase(stored);
      const std::string before_export = Tool({"export"}).out;
      platform::RecordIo(true);
      platform::FailDiskFrom(k, ENOSPC);
      const ToolRun run = Tool({"import", "in.csv"});
      const bool struck = platform::DiskCallsCounted() >= k;
      platform::RecordIo(false);
      if (!struck) {
        EXPECT_EQ(run.code, 0) << run;
        break;
      }
      EXPECT_EQ(run.code, 1) << "k " << k;
      // Either the open met the full disk first, or the adds did.
      const bool opened = run.err.find("cannot be opened") == std::string::npos;
      if (opened) {
        ++taken_back;
        EXPECT_THAT(run.err, HasSubstr("the database is as it was before the import; nothing was imported"))
            << "k " << k << run;
      }
      EXPECT_EQ(Tool({"export"}).out, before_export) << "k " << k;
      const ToolRun check = Tool({"check"});
      EXPECT_EQ(check.code, 0) << "k " << k << check;
      if (HasFailure()) break;
    }
    EXPECT_GT(taken_back, 3u);
  }
}

TEST_F(TapesTest, AFileThatCannotBeReadIsNamedWithTheReason) {
  std::filesystem::create_directory(dir_.File("folder.csv"));
  const std::pair<const char*, const char*> cases[] = {{"missing.csv", "missing.csv: No such file or directory"},
                                                       {"folder.csv", "folder.csv: Is a directory"}};
  for (const auto& [file, said] : cases) {
    const ToolRun run = Tool({"import", file});
    EXPECT_EQ(run.code, 1) << run;
    EXPECT_EQ(run.err, "sondrix-tapes: " + std::string(said) + "\n");
  }
  EXPECT_FALSE(dir_.Exists("SONDRIX.DAT"));
}

}  // namespace
}  // namespace tapes::test
