#include "tapes/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/dosname.h"
#include "tapedb/tape_hold.h"
#include "tapedb/tapedb.h"

namespace tapes {
namespace {

class ToolReporter final : public tapedb::Reporter {
 public:
  explicit ToolReporter(std::ostream& err) : err_(err) {}
  void WriteLine(std::string_view line) override { err_ << "sondrix-tapes: " << line << '\n'; }
  void ClearWindow() override {}
  void NormalCursor() override {}
  void EndProgram(int exit_code) override { throw TapeLayerEnded{exit_code}; }

 private:
  std::ostream& err_;
};

// Names have no case, as the program looks its files up.
bool Exists(const std::string& path) { return ::access(platform::ExistingDosName(path.c_str()).c_str(), F_OK) == 0; }
bool MayWrite(const std::string& path) { return ::access(platform::ExistingDosName(path.c_str()).c_str(), W_OK) == 0; }

// The data header's InUse byte: set while a program has changed the
// database and not closed it.
bool LeftOpen(const std::string& data_file) {
  const int fd = ::open(platform::ExistingDosName(data_file.c_str()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char in_use = 0;
  const bool read = ::pread(fd, &in_use, 1, 20) == 1;
  ::close(fd);
  return read && in_use != 0;
}

// What a command says of a database another program holds: a reading
// command had nothing to change.
std::string InUse(CommandDatabase::Purpose purpose) {
  return purpose == CommandDatabase::Purpose::Write ? "in use by another program; nothing was changed\n"
                                                    : "in use by another program, which has it open\n";
}

bool ValidBaseName(std::string_view base) {
  return !base.empty() && base.find_first_of(" ;.") == std::string_view::npos;
}

}  // namespace

struct ToolReporterScope::Impl {
  explicit Impl(std::ostream& err) : reporter(err), previous(tapedb::SetReporter(&reporter)) {}
  ToolReporter reporter;
  tapedb::Reporter* previous;
};

ToolReporterScope::ToolReporterScope(std::ostream& err) : impl_(std::make_unique<Impl>(err)) {}
ToolReporterScope::~ToolReporterScope() { tapedb::SetReporter(impl_->previous); }

std::optional<DatabaseName> ParseDatabaseName(std::string_view given, std::string& reason) {
  DatabaseName name{".", std::string(given), std::string(given)};
  const auto slash = given.rfind('/');
  if (slash != std::string_view::npos) {
    name.folder = slash == 0 ? "/" : std::string(given.substr(0, slash));
    name.base = std::string(given.substr(slash + 1));
  }
  // A file of the database named in its place: the engine would replace
  // any extension given, so none is taken.
  const auto dot = name.base.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::string extension = name.base.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (extension == ".DAT" || extension == ".IX") {
      reason = "name the database without " + extension + ", as " + name.base.substr(0, dot);
      return std::nullopt;
    }
  }
  if (!ValidBaseName(name.base)) {
    reason = "not a database name (a base name without extension, such as SONDRIX)";
    return std::nullopt;
  }
  if (name.base.size() > tapedb::MaxBaseNameLen) {
    reason = "a database's base name has at most 8 characters";
    return std::nullopt;
  }
  return name;
}

std::unique_ptr<CommandDatabase> CommandDatabase::Open(const DatabaseName& name, Purpose purpose, std::ostream& err) {
  std::unique_ptr<CommandDatabase> db(new CommandDatabase(name));
  if (!db->EnterFolder(err) || !db->OpenForPurpose(purpose, err)) return nullptr;
  return db;
}

bool CommandDatabase::OpenToAdd(const DatabaseName& name, bool dry_run, std::string_view who, std::ostream& err,
                                std::unique_ptr<CommandDatabase>& db) {
  const std::string data = name.folder + "/" + name.base + ".DAT";
  const bool exists = ::access(platform::ExistingDosName(data.c_str()).c_str(), F_OK) == 0;
  // A dry run looks at the files as they are: it repairs nothing.
  if (!exists && dry_run) return true;
  db = Open(name, dry_run ? Purpose::Inspect : Purpose::Write, err);
  if (!db) return false;
  if (dry_run) {
    const auto header = db->Files().Header();
    if (header && header->in_use != 0)
      err << who << name.shown << ": was not closed properly; compared with its tapes as they are, "
          << "before the repair its next open makes\n";
  }
  return true;
}

bool CommandDatabase::EnterFolder(std::ostream& err) {
  previous_folder_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous_folder_ >= 0 && ::chdir(name_.folder.c_str()) == 0) return true;
  err << "sondrix-tapes: " << name_.folder << ": " << std::strerror(errno) << '\n';
  return false;
}

bool CommandDatabase::OpenForPurpose(Purpose purpose, std::ostream& err) {
  const std::string who = "sondrix-tapes: " + name_.shown + ": ";
  // Held before anything is looked at: whether there is a database to
  // open, or one to make, is decided with no other program in its files,
  // and a database in use is said to be so in one line.
  if (!Hold(purpose, err)) return false;
  const std::string data = name_.base + ".DAT", index = name_.base + ".IX";
  const bool has_data = Exists(data), has_index = Exists(index);
  if (!has_data && !has_index) {
    if (purpose == Purpose::Write) return Create(err);
    err << who << "no such database (" << data << " not found)\n";
    return false;
  }
  if (!has_data || !has_index) {
    err << who << (has_data ? index : data) << " is missing; start Sondrix on it to make the database whole\n";
    return false;
  }
  if (purpose == Purpose::Inspect) return true;
  const bool writable = MayWrite(data) && MayWrite(index) && MayWrite(".");
  // A save file that no rebuild left is not repaired: the open says so.
  const bool needs_repair =
      LeftOpen(data) || isam::FindSaveFile(name_.base, tapedb::TapeRecLen) == isam::SaveFile::UnfinishedRebuild;
  if (!writable) {
    if (purpose == Purpose::Write) {
      err << who << "cannot be changed: " << std::strerror(EACCES) << '\n';
      return false;
    }
    if (!needs_repair) return true;
    err << who << "was not closed properly and must be repaired first, "
        << "which needs permission to write its files and folder\n";
    return false;
  }
  // The tape layer's open takes the hold over.
  if (needs_repair) err << who << "was not closed properly: repairing it as Sondrix does at start-up\n";
  if (!tapedb::TryOpenTapeDatabase(name_.base)) {
    err << who << (tapedb::DatabaseInUse() ? InUse(purpose) : "cannot be opened\n");
    return false;
  }
  held_ = false;
  engine_open_ = true;
  if (needs_repair) err << who << "repaired\n";
  return true;
}

bool CommandDatabase::Create(std::ostream& err) {
  const std::string who = "sondrix-tapes: " + name_.shown + ": ";
  if (!tapedb::CreateTapeFiles(name_.base)) {
    err << who
        << (tapedb::DatabaseInUse() ? InUse(Purpose::Write)
                                    : "cannot be made (engine error " + std::to_string(isam::IsamStatus.Error) + ")\n");
    return false;
  }
  engine_open_ = true;
  err << who << "made a new database\n";
  return true;
}

bool CommandDatabase::Hold(Purpose purpose, std::ostream& err) {
  if (tapedb::HoldTapeFiles(name_.base)) {
    held_ = true;
    return true;
  }
  err << "sondrix-tapes: " << name_.shown << ": " << InUse(purpose);
  return false;
}

const DatabaseFiles& CommandDatabase::Files() {
  std::string reason;
  files_.reset();
  files_ = DatabaseFiles::Open(name_.base, reason);
  if (!files_) throw std::runtime_error(reason);
  return *files_;
}

// The files are let go of only once they are closed.
bool CommandDatabase::Close(std::ostream& err) {
  files_.reset();
  bool closed = true;
  if (engine_open_) closed = tapedb::CloseTapeDatabase();
  engine_open_ = false;
  if (held_) tapedb::ReleaseTapeFiles();
  held_ = false;
  if (closed) return true;
  err << "sondrix-tapes: " << name_.shown << ": could not be closed properly; Sondrix repairs it at its next start\n";
  return false;
}

CommandDatabase::~CommandDatabase() {
  files_.reset();
  if (engine_open_) {
    isam::CloseFileblock(tapedb::TapeFileblock);
    tapedb::TapeFileblock = nullptr;
  }
  if (engine_open_ || held_) tapedb::ReleaseTapeFiles();
  if (previous_folder_ >= 0) {
    if (::fchdir(previous_folder_) != 0) std::perror("sondrix-tapes: back to the folder it was started in");
    ::close(previous_folder_);
  }
}

}  // namespace tapes
