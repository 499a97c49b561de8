#include "tapes/tape_columns.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/codepage.h"
#include "platform/text_fold.h"

namespace tapes {
namespace {

using tapedb::TapeRecord;

std::array<Column, ColumnCount> MakeColumns() {
  std::array<Column, ColumnCount> columns = {{
      {"DateRecorded", tapedb::DateRecordedText::Capacity, ColumnKind::Text},
      {"NoiseReduction", tapedb::ChoiceText::Capacity, ColumnKind::NoiseReduction},
      {"Bias", tapedb::ChoiceText::Capacity, ColumnKind::Bias},
      {"Artist", tapedb::KeyText::Capacity, ColumnKind::Text},
      {"SideATitle", tapedb::KeyText::Capacity, ColumnKind::Text},
      {"SideBTitle", tapedb::KeyText::Capacity, ColumnKind::Text},
  }};
  for (int side = 0; side < 2; ++side) {
    for (std::size_t t = 0; t < tapedb::TracksPerSide; ++t) {
      columns[TrackColumn(side, t)] = {std::string(1, side == 0 ? 'A' : 'B') + std::to_string(t + 1),
                                       tapedb::TrackTitle::Capacity, ColumnKind::Text};
    }
  }
  return columns;
}

// The column's counted string: its length byte, then its characters.
std::span<std::uint8_t> FieldBytes(TapeRecord& tape, std::size_t column) {
  const ColumnPlace& place = ColumnPlaces[column];
  return {reinterpret_cast<std::uint8_t*>(&tape) + place.offset, place.capacity + 1};
}

// The next code point of `text` from `at`, which moves past it; nothing
// for a byte sequence that is not UTF-8 (overlong forms and surrogates too).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4) return std::nullopt;
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i, ++at) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};
  if (c < Least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

constexpr std::string_view NotUtf8 = "not UTF-8 text";

// Whether the code page holds the character as a printable glyph of its
// own: stored as it is, not folded.
bool IsOwnByte(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  const auto own = platform::Cp437Byte(c);
  const std::string bytes = platform::FoldToCodePage(c);
  return own && bytes.size() == 1 && static_cast<std::uint8_t>(bytes[0]) == *own;
}

// A control character is shown by its number alone: printed, it would act.
std::string Quoted(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return std::string("the control character ") + code;
  std::string glyph;
  platform::AppendUtf8(glyph, c);
  return "\"" + glyph + "\" (" + code + ")";
}

// Why the code page cannot store a character as it is. Its glyphs at
// 01h-1Fh and 7Fh are a printer's control codes once a label is printed.
std::string Lacks(char32_t c) {
  const auto byte = platform::Cp437Byte(c);
  if (c >= 0x20 && byte && (*byte < 0x20 || *byte == 0x7F)) {
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", static_cast<unsigned>(*byte));
    return Quoted(c) + " is a printer's control code in code page 437 (" + code + ")";
  }
  if (byte) return Quoted(c) + " is stored in its plain form only";  // the non-breaking space
  return Quoted(c) + " is not in code page 437";
}

template <std::size_t N>
std::string ChoiceRefusal(std::string_view what, std::string_view value,
                          const std::array<std::string_view, N>& choices) {
  std::string list;
  for (std::string_view c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
  return "\"" + std::string(value) + "\" is not " + std::string(what) + " of the program's list (" + list + ")";
}

// The list's own spelling of a choice given in any case; false when the
// list has no such choice.
template <std::size_t N>
bool TakeChoice(std::string& cp437, const std::array<std::string_view, N>& choices) {
  const auto it = std::ranges::find_if(choices, [&](std::string_view c) { return SameLetters(c, cp437); });
  if (it == choices.end()) return false;
  cp437.assign(*it);
  return true;
}

// Why a value of the right characters is not taken; empty when it is.
std::string Refusal(const Column& column, std::string_view utf8, std::string& cp437) {
  if (cp437.size() > column.capacity)
    return std::to_string(cp437.size()) + " characters, at most " + std::to_string(column.capacity);
  switch (column.kind) {
    case ColumnKind::NoiseReduction:
      if (!TakeChoice(cp437, tapedb::NoiseReductionChoices))
        return ChoiceRefusal("a noise reduction", utf8, tapedb::NoiseReductionChoices);
      break;
    case ColumnKind::Bias:
      if (!TakeChoice(cp437, tapedb::BiasChoices)) return ChoiceRefusal("a bias", utf8, tapedb::BiasChoices);
      break;
    case ColumnKind::Text: break;
  }
  return {};
}

}  // namespace

const std::array<Column, ColumnCount>& Columns() {
  static const std::array<Column, ColumnCount> columns = MakeColumns();
  return columns;
}

bool SameLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::ranges::equal(a, b, {}, lower, lower);
}

std::optional<std::size_t> ColumnNamed(std::string_view name) {
  const auto& columns = Columns();
  const auto it = std::ranges::find_if(columns, [&](const Column& c) { return SameLetters(c.name, name); });
  if (it == columns.end()) return std::nullopt;
  return static_cast<std::size_t>(it - columns.begin());
}

std::string ColumnUtf8(const TapeRecord& tape, std::size_t column) {
  std::string text;
  AppendAsUtf8(text, ColumnText(tape, column));
  return text;
}

const std::array<Utf8Glyph, 256>& Utf8Glyphs() {
  static const std::array<Utf8Glyph, 256> glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      // Printable ASCII is itself; the code page's table gives the rest.
      std::string utf8;
      if (byte >= 0x20 && byte < 0x7F) {
        utf8 += static_cast<char>(byte);
      } else {
        platform::AppendUtf8(utf8, platform::Cp437Glyph(static_cast<std::uint8_t>(byte)));
      }
      if (utf8.size() > sizeof table[byte].bytes) std::abort();  // no glyph lies beyond the BMP
      std::copy(utf8.begin(), utf8.end(), table[byte].bytes);
      table[byte].length = static_cast<std::uint8_t>(utf8.size());
    }
    return table;
  }();
  return glyphs;
}

void AppendAsUtf8(std::string& out, std::string_view cp437) {
  const auto& glyphs = Utf8Glyphs();
  std::size_t plain = 0;  // printable ASCII is itself, a run at a time
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp437[i]);
    if (byte >= 0x20 && byte < 0x7F) continue;
    out.append(cp437.data() + plain, i - plain);
    out.append(glyphs[byte].bytes, glyphs[byte].length);
    plain = i + 1;
  }
  out.append(cp437.data() + plain, cp437.size() - plain);
}

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, std::string& reason) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const auto c = NextCodePoint(utf8, at);
    if (!c) {
      reason = NotUtf8;
      return std::nullopt;
    }
    // Printable ASCII is itself in the code page; the table is searched for the rest.
    const auto byte =
        *c >= 0x20 && *c < 0x7F ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*c)) : platform::Cp437Byte(*c);
    if (!byte) {
      reason = Quoted(*c) + " is not in code page 437";
      return std::nullopt;
    }
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

std::optional<std::string> SearchedText(std::string_view utf8, std::string& reason) {
  if (!Utf8ToCodePage(utf8, reason) && reason == NotUtf8) return std::nullopt;
  platform::FoldedText fold = platform::FoldUtf8ToCodePage(utf8);
  if (fold.refused) {
    reason = Lacks(fold.refused_char) + ", and it has no plain form there";
    return std::nullopt;
  }
  reason.clear();
  return std::move(fold.text);
}

std::string ColumnValue(std::size_t column, std::string_view utf8, std::string& cp437, Lacking lacking, bool* folded) {
  if (folded != nullptr) *folded = false;
  // Most values are printable ASCII that fits: taken as they are.
  const Column& shape = Columns()[column];
  if (shape.kind == ColumnKind::Text && utf8.size() <= shape.capacity &&
      std::ranges::all_of(utf8, [](char c) { return c >= 0x20 && c < 0x7F; })) {
    cp437.assign(utf8);
    return {};
  }
  std::string reason;
  if (!Utf8ToCodePage(utf8, reason) && reason == NotUtf8) return reason;
  platform::FoldedText fold = platform::FoldUtf8ToCodePage(utf8);
  if (fold.refused) return Lacks(fold.refused_char) + ", and it has no plain form there";
  if (fold.folded && lacking == Lacking::Refuse) {
    // The first character stored in another form, for the reason.
    for (std::size_t at = 0; at < utf8.size();) {
      const char32_t c = *NextCodePoint(utf8, at);
      if (IsOwnByte(c)) continue;
      std::string stored;
      AppendAsUtf8(stored, platform::FoldToCodePage(c));
      return Lacks(c) + " (without --strict it is stored as \"" + stored + "\")";
    }
    return "not in code page 437 as it stands";  // composed forms only: a letter and its accent typed apart
  }
  if (folded != nullptr) *folded = fold.folded;
  cp437 = std::move(fold.text);
  return Refusal(shape, utf8, cp437);
}

std::string SetColumn(TapeRecord& tape, std::size_t column, std::string_view utf8) {
  std::string cp437;
  std::string reason = ColumnValue(column, utf8, cp437);
  if (reason.empty()) SetColumnText(tape, column, cp437);
  return reason;
}

void SetColumnText(TapeRecord& tape, std::size_t column, std::string_view cp437) {
  const auto bytes = FieldBytes(tape, column);
  const std::size_t length = std::min(cp437.size(), bytes.size() - 1);
  bytes[0] = static_cast<std::uint8_t>(length);
  std::copy_n(cp437.begin(), length, bytes.begin() + 1);
}

std::string Counted(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

}  // namespace tapes
