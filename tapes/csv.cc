#include "tapes/csv.h"

#include <algorithm>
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
  explicit RowReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  std::size_t Line() const { return line_; }

  // False when a quoted field runs to the end of the text.
  bool Read(std::vector<std::string_view>& fields) {
    fields.clear();
    unquoted_used_ = 0;
    for (;;) {
      const auto field = at_ < text_.size() && text_[at_] == '"' ? ReadQuoted() : ReadPlain();
      if (!field) return false;
      fields.push_back(*field);
      if (at_ >= text_.size()) return true;
      const char end = text_[at_++];
      if (end == ',') continue;
      if (end == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
      ++line_;
      return true;
    }
  }

 private:
  static bool EndsField(char c) { return c == ',' || c == '\n' || c == '\r'; }

  // Up to the next comma or line end; a quote inside is taken as it is.
  std::optional<std::string_view> ReadPlain() {
    const std::size_t start = at_;
    while (at_ < text_.size() && !EndsField(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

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

CsvError ParseCsv(std::string_view text, const std::function<void(const CsvRow&)>& each) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  RowReader reader(text);
  CsvRow row;
  while (!reader.AtEnd()) {
    row.line = reader.Line();
    if (!reader.Read(row.fields)) return {"a quoted field is not closed", row.line};
    const bool blank = row.fields.size() == 1 && row.fields[0].empty();
    if (!blank) each(row);
  }
  return {};
}

}  // namespace tapes
