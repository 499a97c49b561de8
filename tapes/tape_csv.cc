#include "tapes/tape_csv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "tapes/csv.h"
#include "tapes/tape_columns.h"

namespace tapes {
namespace {

constexpr std::size_t FlushAt = 1 << 20;

// What a byte asks of a CSV field: a comma or a quote quotes it, a byte
// outside printable ASCII needs its glyph's UTF-8. Code page 437 text holds
// no line end: its bytes 0Ah and 0Dh are the glyphs ◙ and ♪.
enum : std::uint8_t { Plain = 0, Quoted = 1, Glyph = 2 };
constexpr std::array<std::uint8_t, 256> ByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (int b = 0; b < 256; ++b) kinds[b] = b < 0x20 || b >= 0x7F ? Glyph : Plain;
  kinds[','] = kinds['"'] = Quoted;
  return kinds;
}();

// The most one record can take as CSV: every byte a 3-byte glyph, every
// field quoted, the commas and the line end.
constexpr std::size_t MostPerTape = 3 * tapedb::TapeRecordLength + 3 * ColumnCount + 2;

// Whether no byte of the word is below 20h, 7Fh or above, a comma or a quote.
bool PlainWord(std::uint64_t word) {
  constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
  const std::uint64_t below_space = (word - 0x20 * Ones) & ~word & Highs;
  return ((word & Highs) | below_space | has_zero(word ^ (0x7F * Ones)) | has_zero(word ^ (',' * Ones)) |
          has_zero(word ^ ('"' * Ones))) == 0;
}

}  // namespace

TapeCsvWriter::TapeCsvWriter(std::ostream& out) : out_(out), buffer_(FlushAt + MostPerTape), end_(buffer_.data()) {}

void TapeCsvWriter::Append(std::string_view text) {
  Make(text.size());
  end_ = std::copy(text.begin(), text.end(), end_);
}

void TapeCsvWriter::AppendTape(std::span<const std::byte, tapedb::TapeRecordLength> record) {
  Make(MostPerTape);
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    if (c > 0) *end_++ = ',';
    AppendField(ColumnText(record, c));
  }
  *end_++ = '\r';
  *end_++ = '\n';
}

void TapeCsvWriter::Flush() {
  out_.write(buffer_.data(), end_ - buffer_.data());
  end_ = buffer_.data();
}

void TapeCsvWriter::Make(std::size_t room) {
  if (static_cast<std::size_t>(end_ - buffer_.data()) >= FlushAt) Flush();
  if (room > buffer_.size() - static_cast<std::size_t>(end_ - buffer_.data())) {
    Flush();
    if (room > buffer_.size()) buffer_.resize(room);
    end_ = buffer_.data();
  }
}

// Most fields are printable ASCII without a comma or a quote: copied a
// byte at a time until one asks for more, and only then done again the
// slow way.
void TapeCsvWriter::AppendField(std::string_view cp437) {
  char* const start = end_;
  // Eight bytes at a time while they are plain, then a byte at a time;
  // the words lie within the field, so nothing past it is read.
  std::size_t at = 0;
  for (; at + 8 <= cp437.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, cp437.data() + at, sizeof word);
    if (!PlainWord(word)) break;
    std::memcpy(end_, &word, sizeof word);
    end_ += sizeof word;
  }
  for (const char c : cp437.substr(at)) {
    if (ByteKinds[static_cast<unsigned char>(c)] != Plain) {
      end_ = start;
      AppendConverted(cp437);
      return;
    }
    *end_++ = c;
  }
}

void TapeCsvWriter::AppendConverted(std::string_view cp437) {
  unsigned kinds = Plain;
  for (const char c : cp437) kinds |= ByteKinds[static_cast<unsigned char>(c)];
  const auto& glyphs = Utf8Glyphs();
  if (kinds & Quoted) *end_++ = '"';
  for (const char c : cp437) {
    const Utf8Glyph& glyph = glyphs[static_cast<unsigned char>(c)];
    if (c == '"') *end_++ = '"';
    // All three bytes go, the length tells how many count.
    std::copy_n(glyph.bytes, 3, end_);
    end_ += glyph.length;
  }
  if (kinds & Quoted) *end_++ = '"';
}

std::string TapeCsvHeader() {
  std::array<std::string, ColumnCount> names;
  for (std::size_t c = 0; c < ColumnCount; ++c) names[c] = Columns()[c].name;
  std::string header;
  AppendCsvRow(header, names);
  return header;
}

}  // namespace tapes
