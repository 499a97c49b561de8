// The cassette label: a box 67 characters wide and 48 lines high, printed
// compressed at 8 lines per inch. V is the frame's vertical line; Stop and
// Start are the compressed-print codes, put inside lines 6 to 8 when a text
// there is short enough for normal pitch.
//
//   EightLinesPerInch StartCompressed        (no line end)
//    1  top rule
//    2  V " Date Recorded: " date/18, 31 blanks V
//    3  V " Noise Reduction: " noise reduction/7, 40 blanks V
//    4  V " Bias: " bias/7, 51 blanks V
//    5  full divider
//    6  artist of 37 or more:  V " Artist: " artist/55 " " V
//       else:                  V " " Stop artist/36 Start 4 blanks V
//    7  titles of 36 or more together:  V " Side A: " side A/55 " " V
//       else:                           V " " Stop 36 blanks Start 4 blanks V
//    8  titles of 36 or more together:  V " Side B: " side B/55 " " V
//       else:                           V " " Stop (side A "/" side B)/36 Start 4 blanks V
//    9  column start rule
//   10  V 13 blanks "SIDE A" 13 blanks V 13 blanks "SIDE B" 13 blanks V
//   11-28  V " " side A track n/30 " " V " " side B track n/30 " " V, n = 1..18
//   29  column divider rule
//   30-47  the same for n = 19..36
//   48  bottom rule
//   StopCompressed FormFeed ResetPrinter     (no line end)
//
// text/n is the text followed by blanks to n characters (FitText); every
// line ends in CR LF; field bytes are sent as they are stored, except that
// a byte below 20h or 7Fh (which the printer would take as a command) goes
// as a blank.
#include <initializer_list>
#include <string>
#include <utility>

#include "print/print.h"

namespace print {
namespace {

constexpr std::size_t kHalfRule = 32;   // dashes on each side of the column mark
constexpr std::size_t kTrackRows = 18;  // track rows in each of the two blocks

struct Rule {
  char left, middle, right;
};

// Without the IBM set the column mark shows only on the divider between the
// two blocks of tracks.
struct Frame {
  char vertical, dash;
  Rule top, divider, column_start, column_divider, bottom;
};
constexpr Frame kIbmFrame = {'\xB3',
                             '\xC4',
                             {'\xDA', '\xC4', '\xBF'},
                             {'\xC3', '\xC4', '\xB4'},
                             {'\xC3', '\xC2', '\xB4'},
                             {'\xC3', '\xC5', '\xB4'},
                             {'\xC0', '\xC1', '\xD9'}};
constexpr Frame kPlainFrame = {
    '|', '-', {'/', '-', '\\'}, {'|', '-', '|'}, {'|', '-', '|'}, {'|', '|', '|'}, {'\\', '-', '/'}};

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// A field's text to width, with a blank for each control byte: records
// made elsewhere may hold the glyphs of those bytes.
std::string FieldText(std::string_view text, std::size_t width) {
  std::string fitted = FitText(text, width);
  for (char& c : fitted) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return fitted;
}

class LabelWriter {
 public:
  LabelWriter(const Frame& frame, const PrinterCodes& codes) : frame_(frame), codes_(codes) {}

  void Line(std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) out_ += p;
    out_ += "\r\n";
  }
  // V, the parts, V.
  void FramedLine(std::initializer_list<std::string_view> parts) {
    out_ += frame_.vertical;
    for (std::string_view p : parts) out_ += p;
    out_ += frame_.vertical;
    out_ += "\r\n";
  }
  void RuleLine(const Rule& rule) {
    const std::string dashes(kHalfRule, frame_.dash);
    Line({std::string_view(&rule.left, 1), dashes, std::string_view(&rule.middle, 1), dashes,
          std::string_view(&rule.right, 1)});
  }
  // A line of 67 whose middle 36 characters go out in normal pitch.
  void NormalPitchLine(std::string_view text) {
    FramedLine({" ", codes_.StopCompressed, FieldText(text, 36), codes_.StartCompressed, Blanks(4)});
  }
  void CompressedLine(std::string_view prompt, std::string_view text) {
    FramedLine({prompt, FieldText(text, 55), " "});
  }
  void TrackLine(const tapedb::TrackTitle& a, const tapedb::TrackTitle& b) {
    const std::string v(1, frame_.vertical);
    FramedLine({" ", FieldText(a.View(), 30), " ", v, " ", FieldText(b.View(), 30), " "});
  }
  void Raw(std::string_view bytes) { out_ += bytes; }
  const Frame& frame() const { return frame_; }
  std::string Take() { return std::move(out_); }

 private:
  const Frame& frame_;
  const PrinterCodes& codes_;
  std::string out_;
};

void WriteRecording(LabelWriter& w, const tapedb::TapeRecord& tape) {
  w.FramedLine({" Date Recorded: ", FieldText(tape.DateRecorded.View(), 18), Blanks(31)});
  w.FramedLine({" Noise Reduction: ", FieldText(tape.NoiseReduction.View(), 7), Blanks(40)});
  w.FramedLine({" Bias: ", FieldText(tape.Bias.View(), 7), Blanks(51)});
}

// Lines 6 to 8: a text short enough for 36 characters goes out in normal
// pitch, a longer one compressed after its prompt.
void WriteArtistAndTitles(LabelWriter& w, const tapedb::TapeRecord& tape) {
  const std::string_view artist = tape.Artist.View();
  if (artist.size() >= 37) {
    w.CompressedLine(" Artist: ", artist);
  } else {
    w.NormalPitchLine(artist);
  }
  const std::string_view a = tape.SideATitle.View();
  const std::string_view b = tape.SideBTitle.View();
  if (a.size() + b.size() >= 36) {
    w.CompressedLine(" Side A: ", a);
    w.CompressedLine(" Side B: ", b);
  } else {
    w.NormalPitchLine("");
    w.NormalPitchLine(std::string(a) + "/" + std::string(b));
  }
}

void WriteTracks(LabelWriter& w, const tapedb::TapeRecord& tape) {
  const std::string side_a = Blanks(13) + "SIDE A" + Blanks(13);
  const std::string side_b = Blanks(13) + "SIDE B" + Blanks(13);
  w.FramedLine({side_a, std::string(1, w.frame().vertical), side_b});
  for (std::size_t n = 0; n < tapedb::TracksPerSide; ++n) {
    if (n == kTrackRows) w.RuleLine(w.frame().column_divider);
    w.TrackLine(tape.SideATracks[n], tape.SideBTracks[n]);
  }
}

}  // namespace

std::string FitText(std::string_view text, std::size_t width) {
  std::string fitted(text);
  if (fitted.size() < width) fitted.resize(width, ' ');
  return fitted;
}

std::string ComposeLabel(const tapedb::TapeRecord& tape, bool charset, const PrinterCodes& codes) {
  LabelWriter w(charset ? kIbmFrame : kPlainFrame, codes);
  w.Raw(codes.EightLinesPerInch);
  w.Raw(codes.StartCompressed);
  w.RuleLine(w.frame().top);
  WriteRecording(w, tape);
  w.RuleLine(w.frame().divider);
  WriteArtistAndTitles(w, tape);
  w.RuleLine(w.frame().column_start);
  WriteTracks(w, tape);
  w.RuleLine(w.frame().bottom);
  w.Raw(codes.StopCompressed);
  w.Raw(codes.FormFeed);
  w.Raw(codes.ResetPrinter);
  return w.Take();
}

}  // namespace print
