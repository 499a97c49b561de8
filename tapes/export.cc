// export: every tape in artist order, all fields, as CSV with a header row,
// a JSON array of objects, or one JSON object a line.
#include <nlohmann/json.hpp>

#include "tapes/commands.h"
#include "tapes/csv.h"
#include "tapes/tape_columns.h"
#include "tapes/tape_json.h"

namespace tapes {
namespace {

constexpr std::size_t FlushAt = 1 << 20;

void AppendCsvTape(std::string& out, const tapedb::TapeRecord& tape) {
  std::array<std::string, ColumnCount> fields;
  for (std::size_t c = 0; c < ColumnCount; ++c) fields[c] = ColumnUtf8(tape, c);
  AppendCsvRow(out, fields);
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
  for (int32_t n : TapesInArtistOrder(files)) {
    files.ReadTape(n, tape);
    if (format == ExportFormat::Csv) {
      AppendCsvTape(text, tape);
    } else {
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
