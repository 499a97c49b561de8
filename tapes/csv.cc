#include "tapes/csv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>

namespace tapes {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool NeedsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

void AppendField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Reads one row at a time. A field is a view of the text itself unless it
// had to be unquoted ("" inside quotes, or text after the closing quote):
// then it lies in a string of the reader's, kept until the next row.
class RowReader {
 public:
  RowReader(std::string_view text, char separator)
      : text_(text), separator_(separator), separators_(std::uint64_t{static_cast<unsigned char>(separator)} * Ones) {
    for (int b = 0; b < 256; ++b) kinds_[b] = b >= 0x20 && b < 0x7F ? 0 : NotAscii;
    kinds_[static_cast<unsigned char>(separator)] = kinds_['\n'] = kinds_['\r'] = EndsAField;
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  std::size_t Line() const { return line_; }

  // False when a quoted field runs to the end of the text.
  bool Read(std::vector<std::string_view>& fields, std::vector<std::uint8_t>& ascii) {
    fields.clear();
    ascii.clear();
    unquoted_used_ = 0;
    for (;;) {
      const bool quoted = at_ < text_.size() && text_[at_] == '"';
      bool plain_ascii = false;
      const auto field = quoted ? ReadQuoted() : ReadPlain(plain_ascii);
      if (!field) return false;
      fields.push_back(*field);
      ascii.push_back(plain_ascii);
      if (at_ >= text_.size()) return true;
      const char end = text_[at_++];
      if (end == separator_) continue;
      if (end == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
      ++line_;
      return true;
    }
  }

 private:
  bool EndsField(char c) const { return c == separator_ || c == '\n' || c == '\r'; }

  // Up to the next separator or line end; a quote inside is taken as it is.
  // This loop sees nearly every byte of a file: a table says at once
  // whether a byte ends the field and whether it is printable ASCII, so
  // that the check of the value needs no second pass.
  std::optional<std::string_view> ReadPlain(bool& ascii) {
    const char* const start = text_.data() + at_;
    const char* const end = text_.data() + text_.size();
    const char* p = start;
    // Eight bytes at a time up to the first that is not printable ASCII or
    // is the separator (a line end is not printable); from there a byte at
    // a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (const std::uint64_t stops = Stops(word); stops != 0) {
        p += std::countr_zero(stops) / 8;
        break;
      }
      p += 8;
    }
    unsigned kinds = 0;
    for (; p < end; ++p) {
      const unsigned kind = kinds_[static_cast<unsigned char>(*p)];
      if (kind & EndsAField) break;
      kinds |= kind;
    }
    at_ = static_cast<std::size_t>(p - text_.data());
    ascii = (kinds & NotAscii) == 0;
    return std::string_view(start, static_cast<std::size_t>(p - start));
  }

  // The top bit of each byte (in memory order, low first) that is below
  // 20h, 7Fh or above, or the separator. Only the lowest mark is sure (a
  // borrow can mark the bytes above it too), and only it is used.
  std::uint64_t Stops(std::uint64_t word) const {
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t Highs = 0x8080808080808080;
    const auto has_zero = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    const std::uint64_t below_space = (word - 0x20 * Ones) & ~word & Highs;
    return (word & Highs) | below_space | has_zero(word ^ (0x7F * Ones)) | has_zero(word ^ separators_);
  }

  static constexpr std::uint64_t Ones = 0x0101010101010101;
  static constexpr unsigned EndsAField = 1, NotAscii = 2;

  std::optional<std::string_view> ReadQuoted() {
    const std::size_t start = ++at_;
    std::string* unquoted = nullptr;
    for (;;) {
      const std::size_t quote = text_.find('"', at_);
      if (quote == std::string_view::npos) return std::nullopt;
      CountLines(text_.substr(at_, quote - at_));
      const bool doubled = quote + 1 < text_.size() && text_[quote + 1] == '"';
      if (!doubled && unquoted == nullptr && (quote + 1 >= text_.size() || EndsField(text_[quote + 1]))) {
        at_ = quote + 1;
        return text_.substr(start, quote - start);
      }
      if (unquoted == nullptr) unquoted = &NextUnquoted(text_.substr(start, at_ - start));
      unquoted->append(text_.substr(at_, quote - at_));
      at_ = quote + 1;
      if (doubled) {
        *unquoted += '"';
        ++at_;
        continue;
      }
      // Text after the closing quote belongs to the field too.
      const std::size_t rest = at_;
      while (at_ < text_.size() && !EndsField(text_[at_])) ++at_;
      unquoted->append(text_.substr(rest, at_ - rest));
      return std::string_view(*unquoted);
    }
  }

  void CountLines(std::string_view part) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '\n' || (part[i] == '\r' && (i + 1 >= part.size() || part[i + 1] != '\n'))) ++line_;
    }
  }

  std::string& NextUnquoted(std::string_view start) {
    if (unquoted_used_ == unquoted_.size()) unquoted_.emplace_back();
    std::string& s = unquoted_[unquoted_used_++];
    s.assign(start);
    return s;
  }

  std::string_view text_;
  char separator_;
  std::uint64_t separators_;             // the separator in every byte
  std::array<std::uint8_t, 256> kinds_;  // per byte: whether it ends a field, whether it is printable ASCII
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::deque<std::string> unquoted_;  // a deque: the fields' views stay valid as it grows
  std::size_t unquoted_used_ = 0;
};

}  // namespace

void AppendCsvRow(std::string& out, std::span<const std::string> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendField(out, fields[i]);
  }
  out += "\r\n";
}

CsvError ParseCsv(std::string_view text, const std::function<void(const CsvRow&)>& each, char separator) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  RowReader reader(text, separator);
  CsvRow row;
  while (!reader.AtEnd()) {
    row.line = reader.Line();
    if (!reader.Read(row.fields, row.ascii)) return {"a quoted field is not closed", row.line};
    const bool blank = row.fields.size() == 1 && row.fields[0].empty();
    if (!blank) each(row);
  }
  return {};
}

}  // namespace tapes
