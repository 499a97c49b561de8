// import: every row is checked before anything is written; a tape equal to
// one stored or to an earlier row is skipped unless duplicates are allowed;
// the tapes go in through the tape layer's add, and a failure part way
// takes back, through the tape layer, what this import added.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

#include "isam/isam.h"
#include "platform/dosname.h"
#include "tapedb/tapedb.h"
#include "tapes/commands.h"
#include "tapes/import_rows.h"

namespace tapes {
namespace {

using tapedb::TapeRecord;

// Every text of a tape, each after its length: equal exactly when the
// tapes are equal in every field, and much shorter than the record, so
// that a big import holds its tapes in this form until they are added.
std::string Fields(const TapeRecord& tape) {
  std::string all;
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    const std::string_view text = ColumnText(tape, c);
    all += static_cast<char>(text.size());
    all += text;
  }
  return all;
}

TapeRecord TapeOfFields(std::string_view fields) {
  TapeRecord tape{};
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    const auto length = static_cast<unsigned char>(fields[0]);
    SetColumnText(tape, c, fields.substr(1, length));
    fields.remove_prefix(1 + length);
  }
  return tape;
}

struct NewTape {
  std::size_t line;
  std::string fields;
};

TapeRecord TapeOf(const ImportRow& row, std::vector<RowProblem>& problems) {
  TapeRecord tape{};
  // A file without these columns gets a new tape's values, as the form gives them.
  tape.NoiseReduction.Set(tapedb::NewTapeNoiseReduction);
  tape.Bias.Set(tapedb::NewTapeBias);
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    if (!row.values[c]) continue;
    const std::string reason = SetColumn(tape, c, *row.values[c]);
    if (!reason.empty()) problems.push_back({row.line, Columns()[c].name, reason});
  }
  return tape;
}

// The tapes to add and what the user is told of the rest.
class DuplicateFilter {
 public:
  void AddStored(const DatabaseFiles& files) {
    TapeRecord tape;
    for (int32_t n = 1; n <= files.TapeSlots(); ++n) {
      if (n > files.Header()->num_rec) break;
      if (!files.IsLive(n)) continue;
      files.ReadTape(n, tape);
      Remember(Fields(tape), "record " + std::to_string(n) + " of the database");
    }
  }
  // The earlier tape equal to this one; empty when there is none.
  std::string EqualTo(const NewTape& tape) {
    std::string fields = tape.fields;
    const auto range = seen_.equal_range(std::hash<std::string>{}(fields));
    for (auto it = range.first; it != range.second; ++it)
      if (kept_[it->second].first == fields) return kept_[it->second].second;
    Remember(std::move(fields), "line " + std::to_string(tape.line));
    return {};
  }

 private:
  void Remember(std::string fields, std::string where) {
    seen_.emplace(std::hash<std::string>{}(fields), kept_.size());
    kept_.emplace_back(std::move(fields), std::move(where));
  }
  std::unordered_multimap<std::size_t, std::size_t> seen_;
  std::vector<std::pair<std::string, std::string>> kept_;
};

std::optional<std::string> ReadFile(const std::string& path, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    err << "sondrix-tapes: " << path << ": " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  return std::move(text).str();
}

void Report(const std::string& file, const RowProblem& p, std::ostream& err) {
  err << "sondrix-tapes: " << file << ":" << p.line << ": " << (p.field.empty() ? "" : p.field + ": ")
      << p.reason << '\n';
}

// The file's tapes, checked; nothing when any row is bad (each reported).
std::optional<std::vector<NewTape>> CheckedTapes(const ImportOptions& options, std::ostream& err) {
  const auto text = ReadFile(options.file, err);
  if (!text) return std::nullopt;
  std::vector<RowProblem> problems;
  std::vector<NewTape> tapes;
  ReadImportRows(
      *text, [&](const ImportRow& row) { tapes.push_back({row.line, Fields(TapeOf(row, problems))}); }, problems);
  if (problems.empty()) return tapes;
  std::ranges::stable_sort(problems, {}, &RowProblem::line);
  for (const RowProblem& p : problems) Report(options.file, p, err);
  err << "sondrix-tapes: " << options.file << ": nothing was imported\n";
  return std::nullopt;
}

std::string Describe(const TapeRecord& tape) {
  return ColumnUtf8(tape, 3) + " / " + ColumnUtf8(tape, 4) + " / " + ColumnUtf8(tape, 5);
}

// Takes back the tapes added, last first; false when one stays.
bool TakeBack(const std::vector<std::pair<int32_t, const NewTape*>>& added) {
  try {
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      if (!tapedb::DeleteTape(TapeOfFields(it->second->fields), it->first)) return false;
  } catch (const TapeLayerEnded&) {
    return false;
  }
  return true;
}

// Adds the tapes; on a failure takes back what was added and says so.
bool AddAll(const std::vector<const NewTape*>& tapes, const ImportOptions& options, const Streams& io) {
  std::vector<std::pair<int32_t, const NewTape*>> added;
  added.reserve(tapes.size());
  for (const NewTape* tape : tapes) {
    int32_t rec_num = 0;
    if (tapedb::AddTape(TapeOfFields(tape->fields), &rec_num)) {
      added.emplace_back(rec_num, tape);
      continue;
    }
    const int16_t error = isam::IsamStatus.Error;
    io.err << "sondrix-tapes: " << options.file << ":" << tape->line << ": could not be added: " << error
           << " " << isam::IsamErrorMessage(error) << '\n';
    if (TakeBack(added)) {
      io.err << "sondrix-tapes: the database is as it was before the import; nothing was imported\n";
    } else {
      io.err << "sondrix-tapes: the tapes this import added could not all be taken back; "
             << "check the database with 'sondrix-tapes check'\n";
    }
    return false;
  }
  return true;
}

}  // namespace

int ImportTapes(const ImportOptions& options, const DatabaseName& name, const Streams& io) {
  const auto tapes = CheckedTapes(options, io.err);
  if (!tapes) return 1;
  const std::string data = name.folder + "/" + name.base + ".DAT";
  const bool exists = ::access(platform::ExistingDosName(data.c_str()).c_str(), F_OK) == 0;
  std::unique_ptr<CommandDatabase> db;
  if (exists || !options.dry_run) {
    db = CommandDatabase::Open(
        name, options.dry_run ? CommandDatabase::Purpose::Read : CommandDatabase::Purpose::Write, io.err);
    if (!db) return 1;
  }
  DuplicateFilter filter;
  if (db && !options.allow_duplicates) filter.AddStored(db->Files());
  std::vector<const NewTape*> to_add;
  std::size_t skipped = 0;
  for (const NewTape& tape : *tapes) {
    const std::string equal = options.allow_duplicates ? std::string() : filter.EqualTo(tape);
    if (equal.empty()) {
      to_add.push_back(&tape);
      if (options.dry_run)
        io.out << "would add: " << options.file << ":" << tape.line << ": " << Describe(TapeOfFields(tape.fields)) << '\n';
      continue;
    }
    ++skipped;
    io.err << "sondrix-tapes: " << options.file << ":" << tape.line << ": the same tape as " << equal
           << "; skipped\n";
  }
  bool done = true;
  if (!options.dry_run) {
    try {
      done = AddAll(to_add, options, io);
    } catch (const TapeLayerEnded&) {
      io.err << "sondrix-tapes: the import stopped part way; check the database with 'sondrix-tapes check'\n";
      done = false;
    }
  }
  const bool closed = !db || db->Close(io.err);
  if (!done) return 1;
  io.out << Counted(to_add.size(), "tape") << (options.dry_run ? " would be added to " : " added to ")
         << name.shown;
  if (skipped > 0) io.out << " (" << skipped << " equal to tapes already there skipped)";
  io.out << '\n';
  return closed ? 0 : 1;
}

}  // namespace tapes
