// A command's hold on its database: the folder entered for the while, the
// database held against every other program, repaired first when a killed
// program left it open, and its files mapped for reading. A database the
// user may not write is read without the engine (it opens for writing),
// held all the same.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tapes/database_files.h"

namespace tapes {

// A database as the program names it: a base name without extension (at
// most 8 characters), in the current folder unless a path is given.
struct DatabaseName {
  std::string folder;  // "." for the current folder
  std::string base;
  std::string shown;  // as the user gave it
};
// Nothing, with the reason, for a name that cannot name a database.
std::optional<DatabaseName> ParseDatabaseName(std::string_view given, std::string& reason);

// Raised by the tool's reporter when the tape layer ends the program (a
// repair or an undo that failed): the command stops where it is.
struct TapeLayerEnded {
  int exit_code;
};
// Sends the tape layer's lines to `err` and its end to TapeLayerEnded while
// it lives, and puts the reporter before it back after.
class ToolReporterScope {
 public:
  explicit ToolReporterScope(std::ostream& err);
  ~ToolReporterScope();
  ToolReporterScope(const ToolReporterScope&) = delete;
  ToolReporterScope& operator=(const ToolReporterScope&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class CommandDatabase {
 public:
  // Read and Write repair a database left open first; Inspect only holds
  // it, to look at the files as they are.
  enum class Purpose { Read, Write, Inspect };
  // Nothing, after saying why on `err`, when the database cannot be had
  // for the purpose; a database to write that does not exist is made.
  static std::unique_ptr<CommandDatabase> Open(const DatabaseName& name, Purpose purpose, std::ostream& err);
  // The database that tapes are added to, in `db`: opened to write (made
  // when missing); for a dry run held and looked at as it is, with a word
  // (after `who`) when a killed program left it open, and none when it does
  // not exist yet. False after saying why.
  static bool OpenToAdd(const DatabaseName& name, bool dry_run, std::string_view who, std::ostream& err,
                        std::unique_ptr<CommandDatabase>& db);
  ~CommandDatabase();
  CommandDatabase(const CommandDatabase&) = delete;
  CommandDatabase& operator=(const CommandDatabase&) = delete;

  // The files as they are now (mapped again after a change).
  const DatabaseFiles& Files();
  // Closes the database; false after saying why.
  bool Close(std::ostream& err);
  const DatabaseName& Name() const { return name_; }

 private:
  explicit CommandDatabase(DatabaseName name) : name_(std::move(name)) {}
  bool EnterFolder(std::ostream& err);
  bool OpenForPurpose(Purpose purpose, std::ostream& err);
  bool Create(std::ostream& err);
  bool Hold(Purpose purpose, std::ostream& err);

  DatabaseName name_;
  int previous_folder_ = -1;
  bool engine_open_ = false;
  bool held_ = false;
  std::optional<DatabaseFiles> files_;
};

}  // namespace tapes
