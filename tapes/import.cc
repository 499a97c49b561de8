// import: every row is checked before anything is written; a tape equal to
// one stored or to an earlier row is skipped unless duplicates are allowed;
// the tapes go in through the tape layer's add, and a failure part way
// takes back, through the tape layer, what this import added.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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

// The file to import, mapped (read whole where it cannot be mapped): the
// passes over it hold no row.
class InputFile {
 public:
  static std::unique_ptr<InputFile> Open(const std::string& path, std::ostream& err) {
    std::unique_ptr<InputFile> file(new InputFile);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        ::madvise(map, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
        file->map_ = map;
        file->size_ = static_cast<std::size_t>(st.st_size);
        ::close(fd);
        return file;
      }
    }
    const bool folder = fd >= 0 && S_ISDIR(st.st_mode);
    if (fd >= 0) ::close(fd);
    if (folder) {
      err << "sondrix-tapes: " << path << ": " << std::strerror(EISDIR) << '\n';
      return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (in) file->read_.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) {
      err << "sondrix-tapes: " << path << ": " << std::strerror(errno) << '\n';
      return nullptr;
    }
    return file;
  }
  ~InputFile() {
    if (map_ != nullptr) ::munmap(map_, size_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::string_view Text() const {
    return map_ != nullptr ? std::string_view(static_cast<const char*>(map_), size_) : std::string_view(read_);
  }

 private:
  InputFile() = default;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

std::size_t Hash(std::string_view fields) { return std::hash<std::string_view>{}(fields); }

// What the passes keep of a row: its line and the hash of its fields.
struct Row {
  std::size_t hash;
  std::size_t line;
};

// A tape a row repeats: a stored one or an earlier row.
struct Earlier {
  bool stored;
  std::size_t index;  // the record number, or the row
};

// The rows of the file that repeat a tape stored or an earlier row. The
// hashes find the rows that may; only those are read again from the file
// and compared in full, with the stored tapes they may repeat.
class Duplicates {
 public:
  Duplicates(const std::vector<Row>& rows, std::string_view text, Lacking lacking)
      : rows_(rows), text_(text), lacking_(lacking) {}

  void Find(const DatabaseFiles* files) {
    files_ = files;
    struct Seen {
      std::size_t hash;
      Earlier who;
    };
    std::vector<Seen> seen;
    if (files != nullptr) {
      // A data file cut within its header holds no tape to compare with.
      const auto header = files->Header();
      const int64_t last = header ? std::min<int64_t>(header->num_rec, files->TapeSlots()) : 0;
      TapeRecord tape;
      for (int32_t n = 1; n <= last; ++n) {
        if (!files->IsLive(n)) continue;
        files->ReadTape(n, tape);
        seen.push_back({Hash(Fields(tape)), {true, static_cast<std::size_t>(n)}});
      }
    }
    seen.reserve(seen.size() + rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) seen.push_back({rows_[r].hash, {false, r}});
    // Stored tapes first, then the rows in the file's order: within a hash
    // the first of equal tapes is the one the later ones repeat.
    std::ranges::sort(seen, [](const Seen& a, const Seen& b) {
      if (a.hash != b.hash) return a.hash < b.hash;
      if (a.who.stored != b.who.stored) return a.who.stored;
      return a.who.index < b.who.index;
    });
    // Of each hash that more than one tape has: one of each tape that
    // differs, with its fields; filled with the stored tapes now and with
    // the rows as the file is read again.
    std::unordered_map<std::size_t, std::vector<std::pair<Earlier, std::string>>> firsts;
    std::vector<bool> shares(rows_.size());
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
      if (seen[i].hash != seen[i + 1].hash) continue;
      for (const Seen* s : {&seen[i], &seen[i + 1]}) {
        if (!s->who.stored) {
          shares[s->who.index] = true;
          continue;
        }
        auto& tapes = firsts[s->hash];
        if (!tapes.empty() && tapes.back().first.index == s->who.index) continue;
        TapeRecord tape;
        files_->ReadTape(static_cast<int32_t>(s->who.index), tape);
        std::string fields = Fields(tape);
        if (std::ranges::none_of(tapes, [&](const auto& t) { return t.second == fields; }))
          tapes.emplace_back(s->who, std::move(fields));
      }
    }
    seen = {};
    if (std::ranges::none_of(shares, [](bool b) { return b; })) return;
    std::vector<RowProblem> none;
    std::size_t r = 0;
    ForEachImportTape(
        text_, lacking_,
        [&](std::size_t, std::string_view fields) {
          const std::size_t row = r++;
          if (row >= shares.size() || !shares[row]) return;
          auto& tapes = firsts[rows_[row].hash];
          const auto equal = std::ranges::find_if(tapes, [&](const auto& t) { return t.second == fields; });
          if (equal != tapes.end()) {
            repeats_.emplace(row, equal->first);
          } else {
            tapes.emplace_back(Earlier{false, row}, std::string(fields));
          }
        },
        none, nullptr);
  }

  // The tape row r repeats; nothing when it repeats none.
  std::optional<Earlier> Of(std::size_t r) const {
    const auto it = repeats_.find(r);
    return it == repeats_.end() ? std::nullopt : std::optional<Earlier>(it->second);
  }
  std::size_t Count() const { return repeats_.size(); }
  const std::map<std::size_t, Earlier>& All() const { return repeats_; }

  std::string Where(const Earlier& earlier) const {
    return earlier.stored ? "record " + std::to_string(earlier.index) + " of the database"
                          : "line " + std::to_string(rows_[earlier.index].line) + " of the file";
  }

 private:
  const std::vector<Row>& rows_;
  std::string_view text_;
  Lacking lacking_;
  const DatabaseFiles* files_ = nullptr;
  std::map<std::size_t, Earlier> repeats_;  // by row
};

void Report(const std::string& file, const RowProblem& p, std::ostream& err) {
  err << "sondrix-tapes: " << file << ":" << p.line << ": " << (p.field.empty() ? "" : p.field + ": ") << p.reason
      << '\n';
}

// The file's rows, each checked in one pass over it; nothing when any row
// is bad (each reported).
std::optional<std::vector<Row>> CheckedRows(std::string_view text, const ImportOptions& options, std::ostream& err) {
  std::vector<Row> rows;
  std::vector<RowProblem> problems, notes;
  ForEachImportTape(
      text, options.strict ? Lacking::Refuse : Lacking::Fold,
      [&](std::size_t line, std::string_view fields) {
        rows.push_back({Hash(fields), line});
      },
      problems, &notes);
  if (problems.empty()) {
    for (const RowProblem& note : notes) Report(options.file, note, err);
    return rows;
  }
  std::ranges::stable_sort(problems, {}, &RowProblem::line);
  for (const RowProblem& p : problems) Report(options.file, p, err);
  err << "sondrix-tapes: " << options.file << ": nothing was imported\n";
  return std::nullopt;
}

// The rows to add, in the file's order, with their lines; stops when
// `each` returns false.
struct ToAdd {
  std::string_view text;
  Lacking lacking;
  const Duplicates* repeats;  // none with --allow-duplicates
  std::size_t count;

  void ForEach(const std::function<bool(std::size_t line, std::string_view fields)>& each) const {
    std::vector<RowProblem> none;
    std::size_t r = 0;
    bool going = true;
    ForEachImportTape(
        text, lacking,
        [&](std::size_t line, std::string_view fields) {
          const std::size_t row = r++;
          if (going && (repeats == nullptr || !repeats->Of(row))) going = each(line, fields);
        },
        none, nullptr);
  }
};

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

// Takes back the tapes added, last first, each read back from its record;
// false when one stays.
bool TakeBack(const std::vector<int32_t>& added) {
  try {
    TapeRecord tape;
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
      isam::GetRec(tapedb::TapeFileblock, *it, &tape);
      if (!isam::IsamStatus.Ok || !tapedb::DeleteTape(tape, *it)) return false;
    }
  } catch (const TapeLayerEnded&) {
    return false;
  }
  return true;
}

std::string EngineFailure() {
  const int16_t error = isam::IsamStatus.Error;
  return std::to_string(error) + " " + std::string(isam::IsamErrorMessage(error));
}

std::string LineFailure(const ImportOptions& options, std::size_t line) {
  return "sondrix-tapes: " + options.file + ":" + std::to_string(line) + ": could not be added: " + EngineFailure();
}

// What an import that did not complete says: that its tapes were taken
// back, or that the next open takes them out.
bool SayNothingImported(const std::string& who, bool taken_back, const Streams& io) {
  if (taken_back) {
    io.err << who
           << (interrupted ? "interrupted: nothing was imported\n"
                           : "the database is as it was before the import; nothing was imported\n");
    return false;
  }
  tapedb::AbandonTapeImport();
  io.err << who << (interrupted ? "interrupted: " : "")
         << "the tapes this import added could not all be taken back here; the next open of the database "
         << "takes them out: nothing was imported\n";
  return false;
}

// Into a database that never held a tape: the tapes appended and the
// indexes built from their sorted keys at the end. A failure or an
// interrupt takes out all of it; what cannot be taken out the next open
// takes out.
bool BulkAddAll(const ToAdd& tapes, const ImportOptions& options, const Streams& io) {
  const std::string who = "sondrix-tapes: " + options.file + ": ";
  std::string failure;
  tapedb::BulkTapeImport bulk;
  Progress progress(io, "import", static_cast<int64_t>(tapes.count));
  std::size_t added = 0;
  tapes.ForEach([&](std::size_t line, std::string_view fields) {
    if (interrupted) return false;
    int32_t rec_num = 0;
    if (!bulk.Add(TapeOfFields(fields), rec_num)) {
      failure = LineFailure(options, line);
      return false;
    }
    ++added;
    if (AfterTapeAdded()) AfterTapeAdded()(added);
    progress.Show(static_cast<int64_t>(added));
    return true;
  });
  progress.Restart("import", 0);
  if (failure.empty() && !interrupted && !bulk.Finish())
    failure = who + "the import could not be completed: " + EngineFailure();
  if (failure.empty() && !interrupted) {
    if (tapedb::CommitTapeImport()) return true;
    failure = who + "the import could not be completed: " + EngineFailure();
  }
  if (!failure.empty()) io.err << failure << '\n';
  return SayNothingImported(who, bulk.Cancel() && tapedb::CommitTapeImport(), io);
}

// Adds the tapes as one import: they become the database's together, at
// the commit, or not at all. On a failure or an interrupt takes back what
// was added and says so; what cannot be taken back the next open takes out.
bool AddAll(const ToAdd& tapes, const ImportOptions& options, const Streams& io) {
  const std::string who = "sondrix-tapes: " + options.file + ": ";
  if (tapes.count == 0) return true;
  if (!tapedb::BeginTapeImport(tapes.count)) {
    io.err << who << "the import could not be begun: " << EngineFailure()
           << "; the database is as it was before the import; nothing was imported\n";
    return false;
  }
  if (tapedb::CanBulkImportTapes()) return BulkAddAll(tapes, options, io);
  std::vector<int32_t> added;
  added.reserve(tapes.count);
  std::string failure;
  Progress progress(io, "import", static_cast<int64_t>(tapes.count));
  tapes.ForEach([&](std::size_t line, std::string_view fields) {
    if (interrupted) return false;
    int32_t rec_num = 0;
    if (!tapedb::AddTape(TapeOfFields(fields), &rec_num)) {
      failure = LineFailure(options, line);
      return false;
    }
    added.push_back(rec_num);
    if (AfterTapeAdded()) AfterTapeAdded()(added.size());
    progress.Show(static_cast<int64_t>(added.size()));
    return true;
  });
  progress.Restart("import", 0);
  if (failure.empty() && !interrupted) {
    if (tapedb::CommitTapeImport()) return true;
    failure = who + "the import could not be completed: " + EngineFailure();
  }
  if (!failure.empty()) io.err << failure << '\n';
  return SayNothingImported(who, TakeBack(added) && tapedb::CommitTapeImport(), io);
}

}  // namespace

void SetAfterTapeAdded(std::function<void(std::size_t)> hook) { AfterTapeAdded() = std::move(hook); }

int ImportTapes(const ImportOptions& options, const DatabaseName& name, const Streams& io) {
  const InterruptScope interrupts;
  const std::string who = "sondrix-tapes: " + options.file + ": ";
  const auto input = InputFile::Open(options.file, io.err);
  if (!input) return 1;
  const std::string_view text = input->Text();
  const Lacking lacking = options.strict ? Lacking::Refuse : Lacking::Fold;
  const auto rows = CheckedRows(text, options, io.err);
  if (!rows) return 1;
  std::unique_ptr<CommandDatabase> db;
  if (!interrupted && !CommandDatabase::OpenToAdd(name, options.dry_run, "sondrix-tapes: ", io.err, db)) return 1;
  Duplicates repeats(*rows, text, lacking);
  if (!options.allow_duplicates) repeats.Find(db ? &db->Files() : nullptr);
  std::size_t already_there = 0;
  for (const auto& [row, earlier] : repeats.All()) {
    already_there += earlier.stored ? 1 : 0;
    io.err << "sondrix-tapes: " << options.file << ":" << (*rows)[row].line << ": the same tape as "
           << repeats.Where(earlier) << "; skipped\n";
  }
  const std::size_t repeated = repeats.Count() - already_there;
  const ToAdd to_add{text, lacking, options.allow_duplicates ? nullptr : &repeats, rows->size() - repeats.Count()};
  if (options.dry_run) {
    to_add.ForEach([&](std::size_t line, std::string_view fields) {
      io.out << "would add: " << options.file << ":" << line << ": " << Describe(TapeOfFields(fields)) << '\n';
      return true;
    });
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
  io.out << Counted(to_add.count, "tape") << (options.dry_run ? " would be added to " : " added to ") << name.shown;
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
