// The label's byte stream against hand-built lines. The printer codes are
// readable stand-ins ("<S>" starts compressed print, "<s>" stops it), so
// that each expected line shows where they go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "print/label_pdf.h"
#include "print/print.h"
#include "tapedb/tape_record.h"

namespace print {
namespace {

// The order is that of DecodePrinterCodes: eight lines per inch, start compressed, stop
// compressed, form feed, reset.
const PrinterCodes kCodes = {"<8>", "<S>", "<s>", "<F>", "<R>"};
constexpr char kPrefix[] = "<8><S>";
// Compressed print is stopped before the page is fed and the printer reset, so the order of the
// three codes matters here.
constexpr char kSuffix[] = "<s><F><R>";

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Dashes(std::size_t n) { return std::string(n, '-'); }
std::string Ibm(std::size_t n, char c) { return std::string(n, c); }

// "x" repeated to n characters, marked so that cut or shifted texts show.
std::string TextOf(std::size_t n, char first) {
  std::string text;
  // TextOf(4, 'A') gives "Abcd". The capital marks the start and the running letters the position,
  // so a lost or moved character changes the text. A length of 0 gives an empty text.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(i == 0 ? first : 'a' + i % 26);
  return text;
}

tapedb::TapeRecord EmptyTape() {
  tapedb::TapeRecord tape;
  std::memset(&tape, 0, sizeof tape);
  return tape;
}

// The 48 lines between the prefix and the suffix, each without its CR LF;
// a failure when the stream is not laid out so.
std::vector<std::string> LinesOf(const std::string& label, const std::string& prefix = kPrefix,
                                 const std::string& suffix = kSuffix) {
  // EXPECT is used throughout because the ASSERT macros return without a value and cannot stand in
  // a function that returns one.
  EXPECT_EQ(label.substr(0, prefix.size()), prefix);
  EXPECT_GE(label.size(), prefix.size() + suffix.size());
  EXPECT_EQ(label.substr(label.size() - suffix.size()), suffix);
  const std::string body = label.substr(prefix.size(), label.size() - prefix.size() - suffix.size());
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Each step moves past one CR LF. For "a\r\nb\r\n" the position goes 0, 3, 6 and ends at the
  // size of the body; text after the last CR LF would leave it short of that.
  for (std::size_t end; (end = body.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(body.substr(at, end - at));
  }
  EXPECT_EQ(at, body.size()) << "bytes after the last CR LF";
  EXPECT_EQ(lines.size(), 48u);
  // Keeps the callers' indexes up to 47 valid even when the count above was wrong.
  lines.resize(48);
  return lines;
}

// A text longer than the width comes back whole, so a line keeps its length only while its texts
// fit their fields.
TEST(LabelTest, FitTextPadsAndNeverCuts) {
  EXPECT_EQ(FitText("", 3), "   ");
  EXPECT_EQ(FitText("ab", 3), "ab ");
  EXPECT_EQ(FitText("abc", 3), "abc");
  EXPECT_EQ(FitText("abcd", 3), "abcd");
  EXPECT_EQ(FitText("", 0), "");
}

TEST(LabelTest, EmptyTapeWithThePlainFrameLineByLine) {
  std::vector<std::string> expected = {
      "/" + Dashes(65) + "\\",
      "| Date Recorded: " + Blanks(18 + 31) + "|",
      "| Noise Reduction: " + Blanks(7 + 40) + "|",
      "| Bias: " + Blanks(7 + 51) + "|",
      "|" + Dashes(65) + "|",
      "| <s>" + Blanks(36) + "<S>    |",
      "| <s>" + Blanks(36) + "<S>    |",
      "| <s>/" + Blanks(35) + "<S>    |",
      "|" + Dashes(65) + "|",
      "|" + Blanks(13) + "SIDE A" + Blanks(13) + "|" + Blanks(13) + "SIDE B" + Blanks(13) + "|",
  };
  // 2 + 30 + 3 + 30 + 2 = 67 characters, the width of the frame.
  const std::string track_row = "| " + Blanks(30) + " | " + Blanks(30) + " |";
  for (int n = 0; n < 18; ++n) expected.push_back(track_row);
  expected.push_back("|" + Dashes(32) + "|" + Dashes(32) + "|");
  for (int n = 0; n < 18; ++n) expected.push_back(track_row);
  expected.push_back("\\" + Dashes(65) + "/");

  const std::vector<std::string> lines = LinesOf(ComposeLabel(EmptyTape(), false, kCodes));
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(LabelTest, TheIbmFrame) {
  tapedb::TapeRecord tape = EmptyTape();
  tape.SideATracks[0].Set("a1");
  const std::vector<std::string> lines = LinesOf(ComposeLabel(tape, true, kCodes));
  const char v = '\xB3';
  EXPECT_EQ(lines[0], "\xDA" + Ibm(65, '\xC4') + "\xBF");
  EXPECT_EQ(lines[1], v + std::string(" Date Recorded: ") + Blanks(49) + v);
  EXPECT_EQ(lines[4], "\xC3" + Ibm(65, '\xC4') + "\xB4");
  EXPECT_EQ(lines[5], v + std::string(" <s>") + Blanks(36) + "<S>    " + v);
  EXPECT_EQ(lines[8], "\xC3" + Ibm(32, '\xC4') + "\xC2" + Ibm(32, '\xC4') + "\xB4");
  EXPECT_EQ(lines[9], v + Blanks(13) + "SIDE A" + Blanks(13) + v + Blanks(13) + "SIDE B" + Blanks(13) + v);
  EXPECT_EQ(lines[10], v + std::string(" a1") + Blanks(28) + " " + v + " " + Blanks(30) + " " + v);
  EXPECT_EQ(lines[28], "\xC3" + Ibm(32, '\xC4') + "\xC5" + Ibm(32, '\xC4') + "\xB4");
  EXPECT_EQ(lines[47], "\xC0" + Ibm(32, '\xC4') + "\xC1" + Ibm(32, '\xC4') + "\xD9");
}

TEST(LabelTest, RecordingData) {
  tapedb::TapeRecord tape = EmptyTape();
  tape.DateRecorded.Set("September 30, 1991");
  tape.NoiseReduction.Set("Dolby C");
  tape.Bias.Set("Chrome");
  const std::vector<std::string> lines = LinesOf(ComposeLabel(tape, false, kCodes));
  EXPECT_EQ(lines[1], "| Date Recorded: September 30, 1991" + Blanks(31) + "|");
  EXPECT_EQ(lines[2], "| Noise Reduction: Dolby C" + Blanks(40) + "|");
  EXPECT_EQ(lines[3], "| Bias: Chrome " + Blanks(51) + "|");
}

// Lines 6 to 8 for artists and titles around the width decisions.
TEST(LabelTest, ArtistAndTitleWidths) {
  struct Case {
    const char* what;
    std::size_t artist, side_a, side_b;
    std::string line6, line7, line8;
  };
  const std::string a36 = TextOf(36, 'A'), a37 = TextOf(37, 'A');
  const std::string t20 = TextOf(20, 'T'), t15 = TextOf(15, 'U'), t16 = TextOf(16, 'U');
  const std::string t55 = TextOf(55, 'T');
  const std::string blank_normal = "| <s>" + Blanks(36) + "<S>    |";
  const Case cases[] = {
      {"artist of 36 in normal pitch", 36, 0, 0, "| <s>" + a36 + "<S>    |", blank_normal,
       "| <s>/" + Blanks(35) + "<S>    |"},
      {"artist of 37 compressed", 37, 0, 0, "| Artist: " + a37 + Blanks(18) + " |", blank_normal,
       "| <s>/" + Blanks(35) + "<S>    |"},
      {"titles of 35 share a normal line", 0, 20, 15, blank_normal, blank_normal,
       "| <s>" + t20 + "/" + t15 + "<S>    |"},
      {"titles of 36 on two compressed lines", 0, 20, 16, blank_normal, "| Side A: " + t20 + Blanks(35) + " |",
       "| Side B: " + t16 + Blanks(39) + " |"},
      {"side A of 55, side B empty", 0, 55, 0, blank_normal, "| Side A: " + t55 + " |",
       "| Side B: " + Blanks(55) + " |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tapedb::TapeRecord tape = EmptyTape();
    tape.Artist.Set(TextOf(c.artist, 'A'));
    tape.SideATitle.Set(TextOf(c.side_a, 'T'));
    tape.SideBTitle.Set(TextOf(c.side_b, 'U'));
    const std::vector<std::string> lines = LinesOf(ComposeLabel(tape, false, kCodes));
    EXPECT_EQ(lines[5], c.line6);
    EXPECT_EQ(lines[6], c.line7);
    EXPECT_EQ(lines[7], c.line8);
  }
}

TEST(LabelTest, AllTracksFullInTwoBlocksOfEighteen) {
  tapedb::TapeRecord tape = EmptyTape();
  auto track = [](char side, int n) {
    std::string t = std::string(1, side) + std::to_string(n);
    return t + TextOf(30 - t.size(), 'x');
  };
  for (int n = 1; n <= 36; ++n) {
    tape.SideATracks[static_cast<std::size_t>(n - 1)].Set(track('A', n));
    tape.SideBTracks[static_cast<std::size_t>(n - 1)].Set(track('B', n));
  }
  const std::vector<std::string> lines = LinesOf(ComposeLabel(tape, false, kCodes));
  for (int n = 1; n <= 36; ++n) {
    const std::size_t line = static_cast<std::size_t>(n <= 18 ? 10 + n : 11 + n);  // 1-based
    EXPECT_EQ(lines[line - 1], "| " + track('A', n) + " | " + track('B', n) + " |") << "track " << n;
  }
  EXPECT_EQ(lines[28], "|" + Dashes(32) + "|" + Dashes(32) + "|");
}

TEST(LabelTest, EveryLinePrintsSixtySevenCharacters) {
  tapedb::TapeRecord tape = EmptyTape();
  tape.Artist.Set(TextOf(55, 'A'));
  tape.SideATitle.Set(TextOf(40, 'T'));
  const PrinterCodes none;
  for (const bool charset : {false, true}) {
    for (const std::string& line : LinesOf(ComposeLabel(tape, charset, none), "", "")) {
      EXPECT_EQ(line.size(), 67u) << line;
    }
  }
}

TEST(LabelTest, EmptyCodesAddNoBytes) {
  const std::string label = ComposeLabel(EmptyTape(), true, PrinterCodes{});
  EXPECT_EQ(label.substr(0, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(label.substr(label.size() - 4), "\xC4\xD9\r\n");
  // Lines 6 to 8 are in normal pitch: 43 characters and CR LF.
  EXPECT_EQ(label.size(), 45u * 69 + 3u * 45);
  // The result is dropped; the call is made for the checks inside LinesOf, here with nothing
  // before or after the lines.
  LinesOf(label, "", "");
}

TEST(LabelTest, PrintingTwiceGivesTheSameBytesAndLeavesTheTapeAlone) {
  tapedb::TapeRecord tape = EmptyTape();
  tapedb::MakeBlankTape(tape);
  tape.Artist.Set("Miles");
  tape.SideBTracks[35].Set("last");
  const tapedb::TapeRecord before = tape;
  const std::string first = ComposeLabel(tape, true, kCodes);
  EXPECT_EQ(ComposeLabel(tape, true, kCodes), first);
  EXPECT_EQ(std::memcmp(&before, &tape, sizeof tape), 0);
}

// Records made elsewhere may hold bytes below 20h or 7Fh (the glyphs •, ♪,
// ♀, ↕ ...). Sent as they are, the printer takes them as commands: a bell,
// a carriage return over the frame, a form feed, normal pitch for the rest
// of the card. Each goes out as a blank, in every field.
TEST(LabelTest, ControlBytesInFieldsPrintAsBlanks) {
  const std::string controls("\x07\x0D\x0C\x12\x0A\x1B\x0F\x7F\x00\x0E", 10);
  const auto with = [&](const std::string& bytes) {
    tapedb::TapeRecord tape = EmptyTape();
    tapedb::MakeBlankTape(tape);
    tape.DateRecorded.Set("May" + bytes.substr(0, 2));
    tape.NoiseReduction.Set(bytes.substr(2, 1) + "Dolby");
    tape.Bias.Set("Cr" + bytes.substr(3, 1));
    tape.Artist.Set("Art" + bytes + "ist");
    tape.SideATitle.Set(bytes.substr(4, 3) + "A");
    tape.SideBTitle.Set("B" + bytes.substr(7));
    tape.SideATracks[0].Set("one" + bytes);
    tape.SideBTracks[17].Set(bytes + "eighteen");
    tape.SideBTracks[35].Set("last" + bytes.substr(5));
    return tape;
  };
  const tapedb::TapeRecord dirty = with(controls);
  const tapedb::TapeRecord clean = with(std::string(controls.size(), ' '));
  for (const bool charset : {false, true}) {
    EXPECT_EQ(ComposeLabel(dirty, charset, kCodes), ComposeLabel(clean, charset, kCodes)) << charset;
    LinesOf(ComposeLabel(dirty, charset, kCodes));
    // The printer's own reading: the same card, of the same size.
    const PrinterCodes codes = DecodePrinterCodes(config::NewProgramFileSettings);
    const PrintedCard printed = InterpretLabelStream(ComposeLabel(dirty, charset, codes));
    const PrintedCard expected = InterpretLabelStream(ComposeLabel(clean, charset, codes));
    EXPECT_EQ(printed.cells.size(), expected.cells.size());
    EXPECT_DOUBLE_EQ(printed.height_in, expected.height_in);
    EXPECT_DOUBLE_EQ(printed.width_in, expected.width_in);
  }
}

}  // namespace
}  // namespace print
