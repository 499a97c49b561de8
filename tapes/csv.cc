#include "tapes/csv.h"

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

// Reads one row from `at`, which moves past its line end.
class RowReader {
 public:
  explicit RowReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  std::size_t Line() const { return line_; }

  // False when a quoted field runs to the end of the text.
  bool Read(std::vector<std::string>& fields) {
    fields.assign(1, {});
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"' && fields.back().empty() && !quoted_field_) {
        if (!ReadQuoted(fields.back())) return false;
      } else if (c == ',') {
        fields.emplace_back();
        quoted_field_ = false;
      } else if (c == '\n' || c == '\r') {
        EndLine(c);
        break;
      } else {
        fields.back() += c;
      }
    }
    quoted_field_ = false;
    return true;
  }

 private:
  void EndLine(char c) {
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    ++line_;
  }

  bool ReadQuoted(std::string& field) {
    quoted_field_ = true;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') {
        if (at_ < text_.size() && text_[at_] == '"') {
          field += '"';
          ++at_;
          continue;
        }
        return true;
      }
      if (c == '\n' || (c == '\r' && (at_ >= text_.size() || text_[at_] != '\n'))) ++line_;
      field += c;
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  bool quoted_field_ = false;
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
