// import: every row is checked before anything is written; a tape equal to
// one stored or to an earlier row is skipped unless duplicates are allowed;
// the tapes go in through the tape layer's add, and a failure part way
// takes back, through the tape layer, what this import added.
#include <unistd.h>

#include <array>
#include <csignal>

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
#include "tapes/import_tapes.h"
#include "tapes/progress.h"

namespace tapes {
namespace {

using tapedb::TapeRecord;

// Which of the rows equal a tape stored or an earlier row. Only hashes and
// places are kept; the texts are compared when the hashes meet.
class DuplicateFilter {
 public:
  explicit DuplicateFilter(const std::vector<ImportedTape>& tapes) : tapes_(tapes) {}

  void AddStored(const DatabaseFiles& files) {
    files_ = &files;
    const int64_t last = std::min<int64_t>(files.Header()->num_rec, files.TapeSlots());
    TapeRecord tape;
    for (int32_t n = 1; n <= last; ++n) {
      if (!files.IsLive(n)) continue;
      files.ReadTape(n, tape);
      seen_.emplace(Hash(Fields(tape)), Earlier{true, static_cast<std::size_t>(n)});
    }
  }

  struct Earlier {
    bool stored;
    std::size_t index;  // the record number, or the row
  };

  // The earlier tape equal to row `row`; nothing when there is none.
  std::optional<Earlier> EqualTo(std::size_t row) {
    const std::string_view fields = tapes_[row].fields;
    const std::size_t hash = Hash(fields);
    const auto [first, last] = seen_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      if (Equal(it->second, fields)) return it->second;
    }
    seen_.emplace(hash, Earlier{false, row});
    return std::nullopt;
  }

  std::string Where(const Earlier& earlier) const {
    return earlier.stored ? "record " + std::to_string(earlier.index) + " of the database"
                          : "line " + std::to_string(tapes_[earlier.index].line) + " of the file";
  }

 private:
  static std::size_t Hash(std::string_view fields) { return std::hash<std::string_view>{}(fields); }

  bool Equal(const Earlier& earlier, std::string_view fields) const {
    if (!earlier.stored) return tapes_[earlier.index].fields == fields;
    TapeRecord tape;
    files_->ReadTape(static_cast<int32_t>(earlier.index), tape);
    return Fields(tape) == fields;
  }

  const std::vector<ImportedTape>& tapes_;
  const DatabaseFiles* files_ = nullptr;
  std::unordered_multimap<std::size_t, Earlier> seen_;
};

std::optional<std::string> ReadFile(const std::string& path, std::ostream& err) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string text;
  if (in) {
    text.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
  }
  if (!in) {
    err << "sondrix-tapes: " << path << ": " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  return text;
}

void Report(const std::string& file, const RowProblem& p, std::ostream& err) {
  err << "sondrix-tapes: " << file << ":" << p.line << ": " << (p.field.empty() ? "" : p.field + ": ") << p.reason
      << '\n';
}

// The file's tapes, checked; nothing when any row is bad (each reported).
std::optional<ImportedFile> CheckedTapes(const ImportOptions& options, std::ostream& err) {
  const auto text = ReadFile(options.file, err);
  if (!text) return std::nullopt;
  ImportedFile file = ReadImportTapes(*text, options.strict ? Lacking::Refuse : Lacking::Fold);
  if (file.problems.empty()) {
    for (const RowProblem& note : file.notes) Report(options.file, note, err);
    return file;
  }
  std::ranges::stable_sort(file.problems, {}, &RowProblem::line);
  for (const RowProblem& p : file.problems) Report(options.file, p, err);
  err << "sondrix-tapes: " << options.file << ": nothing was imported\n";
  return std::nullopt;
}

std::string Describe(const TapeRecord& tape) {
  return ColumnUtf8(tape, 3) + " / " + ColumnUtf8(tape, 4) + " / " + ColumnUtf8(tape, 5);
}

// SIGINT, SIGTERM and SIGHUP while an import runs only raise a flag: the
// import stops at the next tape and takes back what it added.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

class InterruptScope {
 public:
  InterruptScope() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &action, &earlier_[i]);
  }
  ~InterruptScope() {
    for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &earlier_[i], nullptr);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, Signals.size()> earlier_{};
};

std::function<void(std::size_t)>& AfterTapeAdded() {
  static std::function<void(std::size_t)> hook;
  return hook;
}

// Takes back the tapes added, last first; false when one stays.
bool TakeBack(const std::vector<std::pair<int32_t, const ImportedTape*>>& added) {
  try {
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      if (!tapedb::DeleteTape(TapeOfFields(it->second->fields), it->first)) return false;
  } catch (const TapeLayerEnded&) {
    return false;
  }
  return true;
}

std::string EngineFailure() {
  const int16_t error = isam::IsamStatus.Error;
  return std::to_string(error) + " " + std::string(isam::IsamErrorMessage(error));
}

// Into a database that never held a tape: the tapes appended and the
// indexes built from their sorted keys at the end. A failure or an
// interrupt takes out all of it; what cannot be taken out the next open
// takes out.
bool BulkAddAll(const std::vector<const ImportedTape*>& tapes, const ImportOptions& options, const Streams& io) {
  const std::string who = "sondrix-tapes: " + options.file + ": ";
  std::string failure;
  {
    tapedb::BulkTapeImport bulk;
    Progress progress(io, "import", static_cast<int64_t>(tapes.size()));
    std::size_t added = 0;
    for (const ImportedTape* tape : tapes) {
      if (interrupted) break;
      int32_t rec_num = 0;
      if (!bulk.Add(TapeOfFields(tape->fields), rec_num)) {
        failure = who.substr(0, who.size() - 2) + ":" + std::to_string(tape->line) +
                  ": could not be added: " + EngineFailure();
        break;
      }
      ++added;
      if (AfterTapeAdded()) AfterTapeAdded()(added);
      progress.Show(static_cast<int64_t>(added));
    }
    progress.Restart("import", 0);
    if (failure.empty() && !interrupted && !bulk.Finish())
      failure = who + "the import could not be completed: " + EngineFailure();
    if (failure.empty() && !interrupted) {
      if (tapedb::CommitTapeImport()) return true;
      failure = who + "the import could not be completed: " + EngineFailure();
    }
    if (!failure.empty()) io.err << failure << '\n';
    if (bulk.Cancel() && tapedb::CommitTapeImport()) {
      io.err << who
             << (interrupted ? "interrupted: nothing was imported\n"
                             : "the database is as it was before the import; nothing was imported\n");
      return false;
    }
  }
  tapedb::AbandonTapeImport();
  io.err << who << (interrupted ? "interrupted: " : "")
         << "the tapes this import added could not all be taken back here; the next open of the database "
         << "takes them out: nothing was imported\n";
  return false;
}

// Adds the tapes as one import: they become the database's together, at
// the commit, or not at all. On a failure or an interrupt takes back what
// was added and says so; what cannot be taken back the next open takes out.
bool AddAll(const std::vector<const ImportedTape*>& tapes, const ImportOptions& options, const Streams& io) {
  const std::string who = "sondrix-tapes: " + options.file + ": ";
  if (tapes.empty()) return true;
  if (!tapedb::BeginTapeImport(tapes.size())) {
    io.err << who << "the import could not be begun: " << EngineFailure()
           << "; the database is as it was before the import; nothing was imported\n";
    return false;
  }
  if (tapedb::CanBulkImportTapes()) return BulkAddAll(tapes, options, io);
  std::vector<std::pair<int32_t, const ImportedTape*>> added;
  added.reserve(tapes.size());
  std::string failure;
  Progress progress(io, "import", static_cast<int64_t>(tapes.size()));
  for (const ImportedTape* tape : tapes) {
    if (interrupted) break;
    int32_t rec_num = 0;
    if (!tapedb::AddTape(TapeOfFields(tape->fields), &rec_num)) {
      failure =
          who.substr(0, who.size() - 2) + ":" + std::to_string(tape->line) + ": could not be added: " + EngineFailure();
      break;
    }
    added.emplace_back(rec_num, tape);
    if (AfterTapeAdded()) AfterTapeAdded()(added.size());
    progress.Show(static_cast<int64_t>(added.size()));
  }
  progress.Restart("import", 0);
  if (failure.empty() && !interrupted) {
    if (tapedb::CommitTapeImport()) return true;
    failure = who + "the import could not be completed: " + EngineFailure();
  }
  if (!failure.empty()) io.err << failure << '\n';
  if (TakeBack(added) && tapedb::CommitTapeImport()) {
    io.err << who
           << (interrupted ? "interrupted: nothing was imported\n"
                           : "the database is as it was before the import; nothing was imported\n");
  } else {
    tapedb::AbandonTapeImport();
    io.err << who << (interrupted ? "interrupted: " : "")
           << "the tapes this import added could not all be taken back here; the next open of the database "
           << "takes them out: nothing was imported\n";
  }
  return false;
}

}  // namespace

void SetAfterTapeAdded(std::function<void(std::size_t)> hook) { AfterTapeAdded() = std::move(hook); }

int ImportTapes(const ImportOptions& options, const DatabaseName& name, const Streams& io) {
  const InterruptScope interrupts;
  const std::string who = "sondrix-tapes: " + options.file + ": ";
  const auto file = CheckedTapes(options, io.err);
  if (!file) return 1;
  const std::vector<ImportedTape>* const tapes = &file->tapes;
  const std::string data = name.folder + "/" + name.base + ".DAT";
  const bool exists = ::access(platform::ExistingDosName(data.c_str()).c_str(), F_OK) == 0;
  std::unique_ptr<CommandDatabase> db;
  // A dry run looks at the files as they are: it repairs nothing.
  if (!interrupted && (exists || !options.dry_run)) {
    db = CommandDatabase::Open(
        name, options.dry_run ? CommandDatabase::Purpose::Inspect : CommandDatabase::Purpose::Write, io.err);
    if (!db) return 1;
  }
  if (db && options.dry_run) {
    const auto header = db->Files().Header();
    if (header && header->in_use != 0)
      io.err << "sondrix-tapes: " << name.shown << ": was not closed properly; compared with its tapes as they are, "
             << "before the repair its next open makes\n";
  }
  DuplicateFilter filter(*tapes);
  if (db && !options.allow_duplicates) filter.AddStored(db->Files());
  std::vector<const ImportedTape*> to_add;
  std::size_t already_there = 0, repeated = 0;
  for (std::size_t row = 0; row < tapes->size(); ++row) {
    const ImportedTape& tape = (*tapes)[row];
    const auto equal = options.allow_duplicates ? std::nullopt : filter.EqualTo(row);
    if (!equal) {
      to_add.push_back(&tape);
      if (options.dry_run)
        io.out << "would add: " << options.file << ":" << tape.line << ": " << Describe(TapeOfFields(tape.fields))
               << '\n';
      continue;
    }
    ++(equal->stored ? already_there : repeated);
    io.err << "sondrix-tapes: " << options.file << ":" << tape.line << ": the same tape as " << filter.Where(*equal)
           << "; skipped\n";
  }
  bool done = !interrupted;
  if (interrupted) {
    io.err << who << "interrupted: nothing was imported\n";
  } else if (!options.dry_run) {
    try {
      done = AddAll(to_add, options, io);
    } catch (const TapeLayerEnded&) {
      tapedb::AbandonTapeImport();
      io.err << who << "the import stopped part way; the next open of the database takes its tapes out: "
             << "nothing was imported\n";
      done = false;
    }
  }
  const bool closed = !db || db->Close(io.err);
  if (!done) return 1;
  io.out << Counted(to_add.size(), "tape") << (options.dry_run ? " would be added to " : " added to ") << name.shown;
  if (already_there + repeated > 0) {
    io.out << " (" << already_there + repeated << " skipped: ";
    if (already_there > 0) io.out << already_there << " already in the database";
    if (already_there > 0 && repeated > 0) io.out << ", ";
    if (repeated > 0) io.out << repeated << " repeating an earlier line";
    io.out << ")";
  }
  io.out << '\n';
  return closed ? 0 : 1;
}

}  // namespace tapes
