// The printer's reading of a label stream (the table in label_pdf.h): the
// head's position and the pitch and line spacing in force at each printed
// character.
#include <algorithm>

#include "print/label_pdf.h"

namespace print {
namespace {

constexpr double kNormalPitch = 1.0 / 10;
constexpr double kCompressedPitch = 7.0 / 120;
constexpr double kPowerUpSpacing = 1.0 / 6;

constexpr unsigned char kLineFeed = 0x0A, kFormFeed = 0x0C, kReturn = 0x0D, kShiftIn = 0x0F, kDc2 = 0x12,
                        kEscape = 0x1B;

struct Head {
  double x = 0, y = 0;
  double pitch = kNormalPitch;
  double spacing = kPowerUpSpacing;
  bool first_line = true;
  double first_line_width = 0;
};

// An ESC sequence from `at` (just after ESC); returns the bytes it took.
std::size_t Escape(Head& head, std::string_view s, std::size_t at) {
  if (at >= s.size()) return 0;
  const unsigned char command = static_cast<unsigned char>(s[at]);
  const bool has_argument = at + 1 < s.size();
  const double argument = has_argument ? static_cast<unsigned char>(s[at + 1]) : 0;
  switch (command) {
    case '0': head.spacing = 1.0 / 8; return 1;
    case '2': head.spacing = 1.0 / 6; return 1;
    case '3': head.spacing = argument / 216; return has_argument ? 2 : 1;
    case 'A': head.spacing = argument / 72; return has_argument ? 2 : 1;
    case '@': {
      const Head reset;
      head.pitch = reset.pitch;
      head.spacing = reset.spacing;
      return 1;
    }
    default: return 1;
  }
}

}  // namespace

PrintedCard InterpretLabelStream(std::string_view s) {
  PrintedCard card;
  Head head;
  for (std::size_t at = 0; at < s.size(); ++at) {
    const unsigned char b = static_cast<unsigned char>(s[at]);
    if (b == kFormFeed) break;
    switch (b) {
      case kReturn: head.x = 0; break;
      case kLineFeed:
        head.y += head.spacing;
        if (head.first_line) card.width_in = head.first_line_width;
        head.first_line = false;
        break;
      case kShiftIn: head.pitch = kCompressedPitch; break;
      case kDc2: head.pitch = kNormalPitch; break;
      case kEscape: at += Escape(head, s, at + 1); break;
      default:
        if (b < 0x20 || b == 0x7F) break;
        card.cells.push_back({head.x, head.y, head.pitch, head.spacing, b});
        head.x += head.pitch;
        if (head.first_line) head.first_line_width = std::max(head.first_line_width, head.x);
        break;
    }
  }
  if (head.first_line) card.width_in = head.first_line_width;
  card.height_in = head.y;
  return card;
}

}  // namespace print
