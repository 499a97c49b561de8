// export: every tape in artist order, all fields, as CSV with a header row,
// a JSON array of objects, or one JSON object a line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "tapes/commands.h"
#include "tapes/csv.h"
#include "tapes/progress.h"
#include "tapes/tape_columns.h"
#include "tapes/tape_csv.h"
#include "tapes/tape_json.h"

namespace tapes {
namespace {

constexpr std::size_t FlushAt = 1 << 20;  // of JSON

void ExportCsv(const DatabaseFiles& files, const std::vector<int32_t>& order, std::ostream& out, Progress& progress) {
  TapeCsvWriter csv(out);
  csv.Append(TapeCsvHeader());
  tapedb::TapeRecord tape;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Artist order visits the file out of order: the record after next is
    // asked of memory now, so that its reads overlap this one's work.
    if (i + 2 < order.size()) files.Prefetch(order[i + 2]);
    files.ReadTape(order[i], tape);
    csv.AppendTape(tapedb::RecordBytes(tape));
    progress.Show(static_cast<int64_t>(i) + 1);
  }
  csv.Flush();
}

}  // namespace

int ExportTapes(const DatabaseName& name, ExportFormat format, const Streams& io) {
  const auto db = CommandDatabase::Open(name, CommandDatabase::Purpose::Read, io.err);
  if (!db) return 1;
  const DatabaseFiles& files = db->Files();
  const std::vector<int32_t> order = TapesInArtistOrder(files);
  Progress progress(io, "export", static_cast<int64_t>(order.size()));
  if (format == ExportFormat::Csv) {
    ExportCsv(files, order, io.out, progress);
  } else {
    std::string text;
    if (format == ExportFormat::Json) text += "[";
    bool first = true;
    tapedb::TapeRecord tape;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i + 2 < order.size()) files.Prefetch(order[i + 2]);
      files.ReadTape(order[i], tape);
      if (format == ExportFormat::Json) text += first ? "\n" : ",\n";
      text += TapeJson(tape).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      if (format == ExportFormat::JsonLines) text += '\n';
      first = false;
      progress.Show(static_cast<int64_t>(i) + 1);
      if (text.size() >= FlushAt) {
        io.out << text;
        text.clear();
      }
    }
    if (format == ExportFormat::Json) text += first ? "]\n" : "\n]\n";
    io.out << text;
  }
  // A failed write of the output is reported when the command ends.
  return db->Close(io.err) ? 0 : 1;
}

}  // namespace tapes
