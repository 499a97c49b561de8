// export: every tape in artist order, all fields, as CSV with a header row,
// a JSON array of objects, or one JSON object a line.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "tapes/commands.h"
#include "tapes/csv.h"
#include "tapes/tape_columns.h"
#include "tapes/tape_json.h"

namespace tapes {
namespace {

constexpr std::size_t FlushAt = 1 << 20;

// A field is quoted when it holds a comma or a quote. Code page 437 text
// holds no line end: its bytes 0Ah and 0Dh are the glyphs ◙ and ♪.
void AppendCsvField(std::string& out, std::string_view cp437) {
  if (std::ranges::none_of(cp437, [](char c) { return c == ',' || c == '"'; })) {
    AppendAsUtf8(out, cp437);
    return;
  }
  out += '"';
  for (std::size_t at = 0; at < cp437.size();) {
    const std::size_t quote = std::min(cp437.find('"', at), cp437.size());
    AppendAsUtf8(out, cp437.substr(at, quote - at));
    if (quote < cp437.size()) out += "\"\"";
    at = quote + 1;
  }
  out += '"';
}

void AppendCsvTape(std::string& out, std::span<const std::byte, tapedb::TapeRecordLength> record) {
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    if (c > 0) out += ',';
    AppendCsvField(out, ColumnText(record, c));
  }
  out += "\r\n";
}

void AppendCsvHeader(std::string& out) {
  std::array<std::string, ColumnCount> names;
  for (std::size_t c = 0; c < ColumnCount; ++c) names[c] = Columns()[c].name;
  AppendCsvRow(out, names);
}

}  // namespace

int ExportTapes(const DatabaseName& name, ExportFormat format, const Streams& io) {
  const auto db = CommandDatabase::Open(name, CommandDatabase::Purpose::Read, io.err);
  if (!db) return 1;
  const DatabaseFiles& files = db->Files();
  std::string text;
  if (format == ExportFormat::Csv) AppendCsvHeader(text);
  if (format == ExportFormat::Json) text += "[";
  bool first = true;
  tapedb::TapeRecord tape;
  const std::vector<int32_t> order = TapesInArtistOrder(files);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int32_t n = order[i];
    // Artist order visits the file out of order: the record after next is
    // asked of memory now, so that its reads overlap this one's work.
    if (i + 2 < order.size()) files.Prefetch(order[i + 2]);
    if (format == ExportFormat::Csv) {
      files.ReadTape(n, tape);
      AppendCsvTape(text, tapedb::RecordBytes(tape));
    } else {
      files.ReadTape(n, tape);
      if (format == ExportFormat::Json) text += first ? "\n" : ",\n";
      text += TapeJson(tape).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      if (format == ExportFormat::JsonLines) text += '\n';
    }
    first = false;
    if (text.size() >= FlushAt) {
      io.out << text;
      text.clear();
    }
  }
  if (format == ExportFormat::Json) text += first ? "]\n" : "\n]\n";
  io.out << text << std::flush;
  if (!io.out) {
    io.err << "sondrix-tapes: export: the output could not be written\n";
    return 1;
  }
  return db->Close(io.err) ? 0 : 1;
}

}  // namespace tapes
