// Every tape out and back in: export, import into an empty database and
// export again gives the same text, in each format, on tapes at the edges.
#include <filesystem>
#include <string>

#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using tapedb::TapeRecord;

std::vector<TapeRecord> EdgeTapes() {
  std::vector<TapeRecord> tapes;
  // Code page letters above 0x80, the frame, the last glyphs. (The glyphs
  // of control bytes are no text an import stores: see below.)
  TapeRecord letters = TapeOf("Bj\x94rk & \x9A"
                              "ber \x82t\xA4 \xE1",
                              "\xAB \xB0\xB1\xB2 \xC9\xCD\xBB", "\xF9\xFA\xFB\xFE");
  letters.SideATracks[0].Set("Caf\x82 \x84 la \x87");
  tapes.push_back(letters);
  // Separators and quotes of every kind.
  TapeRecord separators = TapeOf("Crosby, Stills; Nash", "\"Quoted\" title", "semi;colon, comma");
  separators.SideBTracks[4].Set("\"\",\",;\"");
  separators.DateRecorded.Set("1, 2; \"3\"");
  tapes.push_back(separators);
  // Nothing but the artist; the choices at their other values.
  TapeRecord empty = TapeOf("Empty fields");
  empty.DateRecorded.Set("");
  empty.NoiseReduction.Set("DBX");
  empty.Bias.Set("FeCr");
  tapes.push_back(empty);
  // All 72 tracks and every text at its longest.
  TapeRecord longest = TapeOf(std::string(55, 'L'), std::string(55, 'a'), std::string(55, 'b'));
  longest.DateRecorded.Set("September 30, 1999");
  longest.NoiseReduction.Set("Dolby C");
  longest.Bias.Set("Type IV");
  for (std::size_t t = 0; t < tapedb::TracksPerSide; ++t) {
    longest.SideATracks[t].Set(std::string(30 - std::to_string(t).size(), 'x') + std::to_string(t));
    longest.SideBTracks[t].Set(std::to_string(t) + std::string(30 - std::to_string(t).size(), 'y'));
  }
  tapes.push_back(longest);
  // Equal artists keep the order they were added in; an empty track between full ones.
  TapeRecord gaps = TapeOf("Crosby, Stills; Nash", "Second");
  gaps.SideATracks[0].Set("one");
  gaps.SideATracks[2].Set("three");
  tapes.push_back(gaps);
  return tapes;
}

class RoundTripTest : public TapesTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RoundTripTest, ExportImportExportGivesTheSameText) {
  MakeDatabase(EdgeTapes(), "FIRST");
  const ToolRun first = Tool({"export", "--format", GetParam(), "FIRST"});
  ASSERT_EQ(first.code, 0) << first;
  dir_.Write("tapes.out", first.out);
  const ToolRun imported = Tool({"import", "tapes.out", "SECOND"});
  ASSERT_EQ(imported.code, 0) << imported;
  EXPECT_EQ(imported.out, "5 tapes added to SECOND\n");
  const ToolRun second = Tool({"export", "--format", GetParam(), "SECOND"});
  ASSERT_EQ(second.code, 0) << second;
  EXPECT_EQ(second.out, first.out);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::Values("csv", "json", "jsonl"));

// A record made elsewhere may hold the code page's glyphs at 01h-1Fh and
// 7Fh, which a printer takes for its control codes: export writes their
// glyphs, and an import folds them to a stand-in or refuses them, never
// storing the byte.
TEST_F(TapesTest, ControlCodeGlyphsAreNeverImportedAsThemselves) {
  MakeDatabase({TapeOf("Made elsewhere", "\x07 bullet")}, "BULLET");
  MakeDatabase({TapeOf("Also elsewhere", "\x01 smile")}, "SMILE");
  for (const char* name : {"BULLET", "SMILE"}) dir_.Write(std::string(name) + ".csv", Tool({"export", name}).out);
  EXPECT_THAT(dir_.Read("BULLET.csv"), ::testing::HasSubstr(",\xE2\x80\xA2 bullet,"));
  const ToolRun bullet = Tool({"import", "BULLET.csv", "BACK"});
  EXPECT_EQ(bullet.code, 0) << bullet;
  EXPECT_THAT(bullet.err, ::testing::HasSubstr("BULLET.csv:2: SideATitle: \"\xE2\x80\xA2 bullet\" stored as "
                                               "\"\xE2\x88\x99 bullet\""));
  EXPECT_THAT(Tool({"export", "BACK"}).out, ::testing::HasSubstr(",\xE2\x88\x99 bullet,"));
  const ToolRun smile = Tool({"import", "SMILE.csv", "BACK"});
  EXPECT_EQ(smile.code, 1) << smile;
  EXPECT_THAT(smile.err, ::testing::HasSubstr("SMILE.csv:2: SideATitle: \"\xE2\x98\xBA\" (U+263A) is a printer's "
                                              "control code in code page 437 (01h), and it has no plain form there"));
}

TEST_F(TapesTest, CsvExportIsUtf8InArtistOrderWithAHeaderRow) {
  MakeDatabase({TapeOf("zz top"), TapeOf("Bj\x94rk", "Debut"), TapeOf("ABBA")});
  const ToolRun run = Tool({"export"});
  ASSERT_EQ(run.code, 0) << run;
  std::string header = "DateRecorded,NoiseReduction,Bias,Artist,SideATitle,SideBTitle";
  for (char side : {'A', 'B'})
    for (int t = 1; t <= 36; ++t) header += "," + std::string(1, side) + std::to_string(t);
  const std::string empty_tracks(72, ',');
  EXPECT_EQ(run.out, header + "\r\n" +                                                //
                         ",Yes,Chrome,ABBA,," + empty_tracks + "\r\n" +               //
                         ",Yes,Chrome,Bj\xC3\xB6rk,Debut," + empty_tracks + "\r\n" +  //
                         ",Yes,Chrome,zz top,," + empty_tracks + "\r\n");
}

// The export's order is the artist index's: a-z upper-cased (z too), equal
// keys by record number, every other byte as typed.
TEST_F(TapesTest, ExportOrdersLowerCaseZWordsAsTheArtistIndexDoes) {
  MakeDatabase({TapeOf("Zz Top"), TapeOf("zappa"), TapeOf("Zappa"), TapeOf("jazz"), TapeOf("JAZZ Z"), TapeOf("Jazz{")});
  const ToolRun run = Tool({"export", "--format", "jsonl"});
  ASSERT_EQ(run.code, 0) << run;
  std::vector<std::string> artists;
  for (std::size_t at = run.out.find("\"Artist\":\""); at != std::string::npos;
       at = run.out.find("\"Artist\":\"", at + 1)) {
    const std::size_t from = at + 10;
    artists.push_back(run.out.substr(from, run.out.find('"', from) - from));
  }
  EXPECT_EQ(artists, (std::vector<std::string>{"jazz", "JAZZ Z", "Jazz{", "zappa", "Zappa", "Zz Top"}));
}

TEST_F(TapesTest, JsonExportKeepsEmptyTrackSlots) {
  TapeRecord tape = TapeOf("Solo");
  tape.SideBTracks[35].Set("last");
  MakeDatabase({tape});
  const ToolRun run = Tool({"export", "--format", "jsonl"});
  ASSERT_EQ(run.code, 0) << run;
  std::string a = "[", b = "[";
  for (int t = 0; t < 36; ++t) {
    a += std::string(t ? "," : "") + "\"\"";
    b += std::string(t ? "," : "") + (t == 35 ? "\"last\"" : "\"\"");
  }
  EXPECT_EQ(run.out, "{\"DateRecorded\":\"\",\"NoiseReduction\":\"Yes\",\"Bias\":\"Chrome\",\"Artist\":\"Solo\","
                     "\"SideATitle\":\"\",\"SideBTitle\":\"\",\"SideATracks\":" +
                         a + "],\"SideBTracks\":" + b + "]}\n");
  EXPECT_EQ(Tool({"export", "--format", "json", "EMPTY"}).code, 1) << "no such database";
}

}  // namespace
}  // namespace tapes::test

namespace tapes::test {
namespace {

TEST_F(TapesTest, FilesOfAnyCaseAreTheDatabase) {
  MakeDatabase({TapeOf("Lower")});
  std::filesystem::rename(dir_.File("SONDRIX.DAT"), dir_.File("sondrix.dat"));
  std::filesystem::rename(dir_.File("SONDRIX.IX"), dir_.File("Sondrix.ix"));
  EXPECT_THAT(Tool({"export", "sondrix"}).out, ::testing::HasSubstr(",Lower,"));
  EXPECT_EQ(Tool({"check"}).out, "SONDRIX: sound\n");
}

}  // namespace
}  // namespace tapes::test
