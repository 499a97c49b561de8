// A tape as a row of the browse list:
//
//   columns   1-18  DateRecorded     19  0xB3
//            20-26  NoiseReduction   27  0xB3
//            28-34  Bias             35  0xB3
//            36-90  Artist           91  0xB3
//           92-146  SideATitle      147  0xB3
//          148-202  SideBTitle
//
// Each text is padded with blanks to the end of its column; no text is
// wider than its column, so every row is 202 characters and the bars of all
// rows stand under those of the header lines.
#include <array>
#include <string_view>

#include "browse/browse.h"

namespace browse {
namespace {

constexpr char kBar = '\xB3';
constexpr char kRule = '\xC4';
constexpr char kCross = '\xC5';
constexpr std::size_t kRowWidth = 202;
// Where each text ends.
constexpr std::array<std::size_t, 6> kColumnEnds = {18, 26, 34, 90, 146, 202};

void AppendPadded(std::string& row, std::string_view text, std::size_t end) {
  row += text;
  if (row.size() < end) row.append(end - row.size(), ' ');
}

std::string MakeHeaderLine() {
  return std::string("Date              \xB3 Noise \xB3 Bias  \xB3 Artist") +
         "                                                \xB3 Side A Title" +
         "                                          \xB3 Side B Title" + "                                          ";
}

std::string MakeSeparatorLine() {
  std::string line(kRowWidth, kRule);
  for (std::size_t i = 0; i + 1 < kColumnEnds.size(); ++i) line[kColumnEnds[i]] = kCross;
  return line;
}

}  // namespace

void BuildTapeRow(BrowseRow& row, int /*index*/, const void* rec, std::uint16_t /*rec_len*/) {
  const auto& tape = *static_cast<const tapedb::TapeRecord*>(rec);
  const std::array<std::string_view, 6> texts = {tape.DateRecorded.View(), tape.NoiseReduction.View(),
                                                 tape.Bias.View(),         tape.Artist.View(),
                                                 tape.SideATitle.View(),   tape.SideBTitle.View()};
  std::string& text = row.Text;
  text.clear();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += kBar;
    AppendPadded(text, texts[i], kColumnEnds[i]);
  }
}

const std::string& TapeHeaderLine() {
  static const std::string line = MakeHeaderLine();
  return line;
}

const std::string& TapeSeparatorLine() {
  static const std::string line = MakeSeparatorLine();
  return line;
}

}  // namespace browse
