#include "tapes/import_rows.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tapes/csv.h"
#include "tapes/tape_columns.h"
#include "tapes/tape_json.h"

namespace tapes {
namespace {

using nlohmann::json;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::size_t LineAt(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

// What reading the rows needs at hand: where they go and where the problems do.
struct ImportRows {
  const std::function<void(const ImportRow&)>& each;
  std::vector<RowProblem>& problems;
};

void ReadCsvHeader(const CsvRow& header, std::vector<std::optional<std::size_t>>& columns, ImportRows& out) {
  std::array<bool, ColumnCount> seen{};
  for (const std::string_view name : header.fields) {
    const auto column = ColumnNamed(name);
    columns.push_back(column);
    if (!column) {
      out.problems.push_back({header.line, std::string(name),
                              "not a column of a tape (DateRecorded, NoiseReduction, Bias, "
                              "Artist, SideATitle, SideBTitle, A1 … A36, B1 … B36)"});
    } else if (std::exchange(seen[*column], true)) {
      out.problems.push_back({header.line, std::string(name), "named twice in the header"});
    }
  }
}

// The separators spreadsheets write, in the order they are tried.
constexpr std::array<char, 3> Separators = {',', ';', '\t'};

// How many of the header's fields name a column with this separator, and
// whether all of them do. The header is the text's first line.
std::pair<std::size_t, bool> HeaderFit(std::string_view text, char separator) {
  std::size_t named = 0, fields = 0;
  ParseCsv(
      text.substr(0, text.find_first_of("\r\n")),
      [&](const CsvRow& row) {
        fields = row.fields.size();
        for (const std::string_view name : row.fields) named += ColumnNamed(name) ? 1 : 0;
      },
      separator);
  return {named, fields > 0 && named == fields};
}

// The separator whose header names only columns; else the one that names
// the most, and nothing for `whole`.
char SeparatorOf(std::string_view text, bool& whole) {
  char best = Separators[0];
  std::size_t most = 0;
  for (const char separator : Separators) {
    const auto [named, all] = HeaderFit(text, separator);
    if (all) {
      whole = true;
      return separator;
    }
    if (named > most) best = separator, most = named;
  }
  whole = false;
  return best;
}

bool AllEmpty(const std::vector<std::string_view>& fields) {
  return std::ranges::all_of(fields, [](std::string_view f) { return f.empty(); });
}

void ReadCsv(std::string_view text, ImportRows& out) {
  bool whole_header = false;
  const char separator = SeparatorOf(text, whole_header);
  std::vector<std::optional<std::size_t>> columns;
  bool header_read = false, header_bad = false;
  ImportRow tape;
  const CsvError error = ParseCsv(
      text,
      [&](const CsvRow& row) {
        if (!std::exchange(header_read, true)) {
          const std::size_t known = out.problems.size();
          ReadCsvHeader(row, columns, out);
          header_bad = out.problems.size() > known;
          if (header_bad && !whole_header)
            out.problems.push_back({row.line, "",
                                    "the header was read with each of the separators a spreadsheet writes "
                                    "(comma, semicolon, tab), and none gives only columns of a tape"});
          return;
        }
        if (header_bad) return;  // its rows cannot be read
        // A row of empty cells, as spreadsheets leave below a table, is no tape.
        if (AllEmpty(row.fields)) return;
        if (row.fields.size() != columns.size()) {
          out.problems.push_back(
              {row.line, "",
               "has " + Counted(row.fields.size(), "field") + ", the header " + std::to_string(columns.size())});
          return;
        }
        // Every row fills the same columns, so those of no column stay empty.
        tape.line = row.line;
        for (std::size_t f = 0; f < columns.size(); ++f) {
          if (!columns[f]) continue;
          tape.values[*columns[f]] = row.fields[f];
          tape.ascii[*columns[f]] = row.ascii[f] != 0;
        }
        out.each(tape);
      },
      separator);
  if (!error.reason.empty()) out.problems.push_back({error.line, "", error.reason});
}

void ReadTracks(const json& tracks, int side, std::size_t line, ImportRow& row, ImportRows& out) {
  const std::string name = TrackArrayNames[side];
  if (!tracks.is_array()) {
    out.problems.push_back({line, name, "not an array of texts"});
  } else if (tracks.size() > tapedb::TracksPerSide) {
    out.problems.push_back({line, name, std::to_string(tracks.size()) + " tracks, at most 36"});
  } else {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      const std::string field = Columns()[TrackColumn(side, t)].name;
      if (tracks[t].is_string()) {
        row.values[TrackColumn(side, t)] = tracks[t].get_ref<const std::string&>();
      } else {
        out.problems.push_back({line, field, "not a text"});
      }
    }
  }
}

void ReadTapeObject(const json& object, std::size_t line, ImportRows& out) {
  if (!object.is_object()) {
    out.problems.push_back({line, "", "not a tape object"});
    return;
  }
  ImportRow row{line, {}};
  for (const auto& [key, value] : object.items()) {
    const int side = SameLetters(key, TrackArrayNames[0]) ? 0 : SameLetters(key, TrackArrayNames[1]) ? 1 : -1;
    const auto column = ColumnNamed(key);
    if (side >= 0) {
      ReadTracks(value, side, line, row, out);
    } else if (!column || *column >= HeadColumnCount) {
      out.problems.push_back({line, key, "not a field of a tape"});
    } else if (!value.is_string()) {
      out.problems.push_back({line, key, "not a text"});
    } else {
      row.values[*column] = value.get_ref<const std::string&>();
    }
  }
  out.each(row);
}

// The line of each element of the top-level array, found by a scan that
// keeps to the JSON's strings and nesting.
std::vector<std::size_t> ElementLines(std::string_view text) {
  std::vector<std::size_t> lines;
  std::size_t line = 1;
  int depth = 0;
  bool in_string = false, escaped = false, expect_element = false;
  for (char c : text) {
    if (c == '\n') ++line;
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (depth == 1 && expect_element && !blank && c != ']') {
      lines.push_back(line);
      expect_element = false;
    }
    if (c == '"') in_string = true;
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') --depth;
    if ((c == '[' && depth == 1) || (c == ',' && depth == 1)) expect_element = true;
  }
  return lines;
}

// Where JSON text went wrong and why, in the tool's words.
struct JsonFault {
  std::size_t byte;  // from 0
  std::string reason;
};

// The library's account of a fault, which names its own exception and
// the grammar's terms, told the way the tool tells it.
std::string InToolsWords(const nlohmann::detail::exception& e, const std::string& token) {
  if (e.id == 406) return "the number " + token + " is out of range";
  std::string_view what = e.what();
  if (const auto dash = what.find(" - "); dash != std::string_view::npos) what.remove_prefix(dash + 3);
  const auto has = [&](std::string_view part) { return what.find(part) != std::string_view::npos; };
  if (has("ill-formed UTF-8")) return "not UTF-8 text";
  if (has("control character")) return "a control character inside a text must be written as an escape such as \\t";
  if (has("forbidden character after backslash")) return "a backslash before a character JSON has no escape for";
  if (has("surrogate") || has("\\u")) return "a \\u escape that is not a character";
  if (has("unexpected end of input")) return "the text ends before the JSON does";
  if (has("invalid literal")) return "not a value (a text, a number, true, false or null)";
  std::string words(what);
  // clang-format off
  const std::pair<std::string_view, std::string_view> terms[] = {
      {"unexpected string literal", "unexpected text"}, {"expected string literal", "expected a text in double quotes"},
      {"number literal", "number"}, {"expected value", "expected a value"}};
  // clang-format on
  for (const auto& [term, plain] : terms) {
    if (const auto at = words.find(term); at != std::string::npos) words.replace(at, term.size(), plain);
  }
  return words;
}

// The library's builder of a document, keeping a fault (where and why)
// where the builder would throw.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit DocumentBuilder(json& document) : json_sax_dom_parser(document, false) {}
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& last_token, const Exception& e) {
    fault = JsonFault{position > 0 ? position - 1 : 0, InToolsWords(e, last_token)};
    return false;
  }
  std::optional<JsonFault> fault;
};

// The document of `text`; nothing, with the fault, when it is not JSON.
std::optional<json> ParseJson(std::string_view text, JsonFault& fault) {
  json document;
  DocumentBuilder builder(document);
  json::sax_parse(text, &builder);
  if (!builder.fault) return document;
  fault = *builder.fault;
  return std::nullopt;
}

std::string NotJson(std::string_view text, const JsonFault& fault) {
  const std::size_t at = std::min(fault.byte, text.size());
  const std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t column = line_start == std::string_view::npos || at == 0 ? at + 1 : at - line_start;
  return "not valid JSON at column " + std::to_string(column) + ": " + fault.reason;
}

void ReadJsonArray(std::string_view text, ImportRows& out) {
  JsonFault fault;
  const auto parsed = ParseJson(text, fault);
  if (!parsed) {
    out.problems.push_back({LineAt(text, fault.byte), "", NotJson(text, fault)});
    return;
  }
  const json& document = *parsed;
  if (!document.is_array()) {
    out.problems.push_back({1, "", "not an array of tape objects"});
    return;
  }
  const std::vector<std::size_t> lines = ElementLines(text);
  for (std::size_t i = 0; i < document.size(); ++i) ReadTapeObject(document[i], i < lines.size() ? lines[i] : 1, out);
}

void ReadJsonLines(std::string_view text, ImportRows& out) {
  std::size_t line = 0;
  while (!text.empty()) {
    ++line;
    const auto end = text.find('\n');
    const std::string_view one = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (one.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    JsonFault fault;
    if (const auto parsed = ParseJson(one, fault)) {
      ReadTapeObject(*parsed, line, out);
    } else {
      out.problems.push_back({line, "", NotJson(one, fault)});
    }
  }
}

}  // namespace

void ReadImportRows(std::string_view text, const std::function<void(const ImportRow&)>& each,
                    std::vector<RowProblem>& problems) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  ImportRows out{each, problems};
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '[') {
    ReadJsonArray(text, out);
  } else if (first != std::string_view::npos && text[first] == '{') {
    ReadJsonLines(text, out);
  } else {
    ReadCsv(text, out);
  }
}

}  // namespace tapes
