// The command line: the command, its options through getopt_long, the
// database named or the default one, and the exit codes (0 done, 1 failed,
// 2 bad usage).
#include <getopt.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "platform/dosname.h"
#include "sondrix_version.h"
#include "tapedb/tapedb.h"
#include "tapes/check.h"
#include "tapes/commands.h"
#include "tapes/plan.h"
#include "tapes/progress.h"
#include "tapes/tape_columns.h"
#include "tapes/tapes.h"

namespace tapes {
namespace {

constexpr int Done = 0, Failed = 1, BadUsage = 2;

constexpr const char* Usage = "Usage: sondrix-tapes COMMAND [OPTION]... [DATABASE]\n"
                              "The tape collection of Sondrix without opening the program.\n"
                              "\n"
                              "Commands:\n"
                              "  export [--format csv|json|jsonl] [DATABASE]\n"
                              "      write every tape in artist order to standard output (UTF-8);\n"
                              "      CSV with a header row by default\n"
                              "  import [--dry-run] [--allow-duplicates] [--strict] FILE [DATABASE]\n"
                              "      add the tapes of a CSV or JSON file of that shape; nothing is\n"
                              "      added when any row is bad, and a failure, a signal or a kill\n"
                              "      part way adds nothing; text code page 437 lacks is folded into\n"
                              "      its nearest form (with a note), or refused with --strict\n"
                              "  check [DATABASE]\n"
                              "      check the database files; exit code 1 with a list of what is wrong\n"
                              "  find TEXT [DATABASE]\n"
                              "      list the tapes whose artist, side titles or tracks hold TEXT,\n"
                              "      in either case\n"
                              "  labels (--artist TEXT | --all) -o FILE [--format pdf|png]\n"
                              "         [--paper a4|letter] [--start N] [--marks crop,fold|crop|fold|none]\n"
                              "         [DATABASE]\n"
                              "      write the labels of the chosen tapes (the artist matched as find\n"
                              "      matches it) at their true size on sheets for an office printer:\n"
                              "      one PDF, or one PNG a page at 300 dpi; -o - for standard output;\n"
                              "      the system's paper unless --paper; from the N-th card's place of\n"
                              "      the first page; crop and fold marks unless --marks says less\n"
                              "  plan (--tape C46|C60|C90|C120|MINUTES | --no-timing) [--break-after N]\n"
                              "       [--margin M:SS] [--recursive] (SOURCE... | --side-a SOURCE --side-b SOURCE)\n"
                              "      lay the tracks of audio files, folders, m3u/m3u8 playlists and cue\n"
                              "      sheets on sides A and B; each side's tracks, time and time left\n"
                              "  add [the options of plan] [--times] [--dry-run] [--artist TEXT]\n"
                              "      [--side-a-title TEXT] [--side-b-title TEXT] [--date TEXT]\n"
                              "      [--noise-reduction TEXT] [--bias TEXT] [--database DATABASE] SOURCE...\n"
                              "      add the planned tape; a tape equal to one stored is refused\n"
                              "\n"
                              "DATABASE is a base name without extension (at most 8 characters), in\n"
                              "the current folder unless a path is given; by default the database\n"
                              "named in the settings of the sondrix program beside this one, else\n"
                              "SONDRIX. While another program has the database open the commands\n"
                              "change nothing and say so. See sondrix-tapes(1).\n";

struct Parsed {
  std::map<std::string, std::string> options;  // by long name
  std::vector<std::string> operands;
};

// The command's options by getopt_long; nothing after saying why.
std::optional<Parsed> ParseOptions(const std::string& command, const std::vector<std::string>& args,
                                   const std::vector<option>& longs, const char* shorts, std::ostream& err) {
  std::vector<std::string> copies(args.begin() + 1, args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<option> table = longs;
  table.push_back({"help", no_argument, nullptr, 'h'});
  table.push_back({nullptr, 0, nullptr, 0});
  Parsed parsed;
  optind = 0;  // a whole new scan, also on a second run in one process
  opterr = 0;
  const std::string optstring = std::string(":") + shorts + "h";
  for (;;) {
    int index = -1;
    const int c = getopt_long(static_cast<int>(argv.size() - 1), argv.data(), optstring.c_str(), table.data(), &index);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      const std::string what = optind > 0 && optind <= static_cast<int>(copies.size()) ? argv[optind - 1] : "";
      err << "sondrix-tapes " << command << ": " << (c == ':' ? "option needs a value: " : "unknown option: ") << what
          << "\nTry 'sondrix-tapes --help'.\n";
      return std::nullopt;
    }
    const option* o = index >= 0 ? &table[index] : nullptr;
    for (const option& entry : table)
      if (o == nullptr && entry.name != nullptr && entry.val == c) o = &entry;
    parsed.options[o->name] = optarg != nullptr ? optarg : "";
  }
  // getopt_long moves the operands behind the options in argv, not in copies.
  for (int i = optind; i < static_cast<int>(copies.size()); ++i) parsed.operands.push_back(argv[i]);
  return parsed;
}

int UsageError(const std::string& command, const std::string& what, std::ostream& err) {
  err << "sondrix-tapes " << command << ": " << what << "\nTry 'sondrix-tapes --help'.\n";
  return BadUsage;
}

// The database of the operand at `at`, or the default one; nothing after
// saying why when the operands are wrong.
std::optional<DatabaseName> DatabaseOf(const std::string& command, const Parsed& parsed, std::size_t at,
                                       std::ostream& err) {
  if (parsed.operands.size() > at + 1) {
    UsageError(command, "too many operands", err);
    return std::nullopt;
  }
  const std::string given = parsed.operands.size() > at ? parsed.operands[at] : DefaultDatabaseName();
  std::string reason;
  auto name = ParseDatabaseName(given, reason);
  if (!name) UsageError(command, given + ": " + reason, err);
  return name;
}

// A command whose operands are all sources names its database by --database.
constexpr std::size_t SourceOperands = SIZE_MAX;

std::optional<DatabaseName> DatabaseOption(const std::string& command, const Parsed& parsed, std::ostream& err) {
  Parsed named;
  if (parsed.options.contains("database")) named.operands = {parsed.options.at("database")};
  return DatabaseOf(command, named, 0, err);
}

std::string PlanMisuse(const Parsed& p) {
  PlanOptions plan;
  return ReadPlanOptions(p.options, p.operands, plan);
}

PlanOptions PlanOf(const Parsed& p) {
  PlanOptions plan;
  ReadPlanOptions(p.options, p.operands, plan);
  return plan;
}

struct Command {
  std::vector<option> options;
  const char* shorts;
  std::size_t operands;  // before the database; SourceOperands: all are sources
  const char* operand_names;
  std::function<int(const Parsed&, const DatabaseName&, const Streams&)> run;
  std::function<std::string(const Parsed&)> misuse;  // empty when the options go together
};

const std::map<std::string, Command, std::less<>>& Commands() {
  // clang-format off
  static const std::map<std::string, Command, std::less<>> commands = {
      {"export",
       {{{"format", required_argument, nullptr, 'f'}},
        "f:",
        0,
        "",
        [](const Parsed& p, const DatabaseName& db, const Streams& io) {
          const std::string format = p.options.contains("format") ? p.options.at("format") : "csv";
          const ExportFormat f = format == "json"    ? ExportFormat::Json
                                 : format == "jsonl" ? ExportFormat::JsonLines
                                                     : ExportFormat::Csv;
          return ExportTapes(db, f, io);
        },
        [](const Parsed& p) {
          const auto it = p.options.find("format");
          const bool known =
              it == p.options.end() || it->second == "csv" || it->second == "json" || it->second == "jsonl";
          return known ? std::string() : "--format is csv, json or jsonl";
        }}},
      {"import",
       {{{"dry-run", no_argument, nullptr, 'n'},
         {"allow-duplicates", no_argument, nullptr, 'd'},
         {"strict", no_argument, nullptr, 's'}},
        "nds",
        1,
        "FILE",
        [](const Parsed& p, const DatabaseName& db, const Streams& io) {
          return ImportTapes({p.operands[0], p.options.contains("dry-run"), p.options.contains("allow-duplicates"),
                              p.options.contains("strict")},
                             db, io);
        },
        [](const Parsed&) { return std::string(); }}},
      {"check",
       {{},
        "",
        0,
        "",
        [](const Parsed&, const DatabaseName& db, const Streams& io) { return CheckTapes(db, io); },
        [](const Parsed&) { return std::string(); }}},
      {"find",
       {{},
        "",
        1,
        "TEXT",
        [](const Parsed& p, const DatabaseName& db, const Streams& io) {
          return FindTapes(p.operands[0], db, io);
        },
        [](const Parsed& p) { return p.operands[0].empty() ? "TEXT is empty" : std::string(); }}},
      {"labels",
       {{{"artist", required_argument, nullptr, 'a'},
         {"all", no_argument, nullptr, 'A'},
         {"output", required_argument, nullptr, 'o'},
         {"format", required_argument, nullptr, 'f'},
         {"paper", required_argument, nullptr, 'p'},
         {"start", required_argument, nullptr, 's'},
         {"marks", required_argument, nullptr, 'm'}},
        "a:o:",
        0,
        "",
        [](const Parsed& p, const DatabaseName& db, const Streams& io) {
          return WriteLabels(LabelOptionsFrom(p.options), db, io);
        },
        [](const Parsed& p) { return LabelOptionsMisuse(p.options); }}},
      {"plan",
       {PlanOptionTable(false), "r", SourceOperands, "",
        [](const Parsed& p, const DatabaseName&, const Streams& io) { return PlanTape(PlanOf(p), io); },
        PlanMisuse}},
      {"add",
       {PlanOptionTable(true), "rn", SourceOperands, "",
        [](const Parsed& p, const DatabaseName& db, const Streams& io) { return AddPlannedTape(PlanOf(p), db, io); },
        PlanMisuse}},
  };
  // clang-format on
  return commands;
}

int RunCommand(const std::vector<std::string>& args, const Streams& io) {
  const std::string& name = args[1];
  const auto it = Commands().find(name);
  if (it == Commands().end())
    return UsageError(name, "no such command (export, import, check, find, labels, plan, add)", io.err);
  const Command& command = it->second;
  const auto parsed = ParseOptions(name, args, command.options, command.shorts, io.err);
  if (!parsed) return BadUsage;
  if (parsed->options.contains("help")) {
    io.out << Usage;
    return Done;
  }
  const bool sources = command.operands == SourceOperands;
  if (!sources && parsed->operands.size() < command.operands)
    return UsageError(name, std::string(command.operand_names) + " is needed", io.err);
  if (const std::string misuse = command.misuse(*parsed); !misuse.empty()) return UsageError(name, misuse, io.err);
  const auto database =
      sources ? DatabaseOption(name, *parsed, io.err) : DatabaseOf(name, *parsed, command.operands, io.err);
  if (!database) return BadUsage;
  return command.run(*parsed, *database, io);
}

}  // namespace

int CheckTapes(const DatabaseName& name, const Streams& io) {
  const auto db = CommandDatabase::Open(name, CommandDatabase::Purpose::Inspect, io.err);
  if (!db) return Failed;
  std::vector<std::string> problems;
  {
    Progress progress(io, "check", 0);
    problems = CheckDatabase(db->Files(), &progress);
  }
  // The engine tells a rebuild's save file from a stray one, as the open does.
  const std::string save = platform::ExistingDosName((name.base + ".SAV").c_str());
  switch (isam::FindSaveFile(name.base, tapedb::TapeRecLen)) {
    case isam::SaveFile::UnfinishedRebuild:
      problems.push_back(save + ": a rebuild was cut short; the next open finishes it");
      break;
    case isam::SaveFile::Foreign:
      for (const std::string& line : tapedb::ForeignSaveFileLines(name.base)) problems.push_back(line);
      break;
    case isam::SaveFile::None: break;
  }
  const std::string mark = platform::ExistingDosName((name.base + ".IMP").c_str());
  if (std::filesystem::exists(mark))
    problems.push_back(mark + ": an import was cut short; the next open takes its tapes out");
  db->Close(io.err);
  for (const std::string& p : problems) io.out << p << '\n';
  io.out << name.shown << (problems.empty() ? ": sound\n" : ": " + Counted(problems.size(), "problem") + "\n");
  return problems.empty() ? Done : Failed;
}

void ReserveTapeCache() {
  static const bool reserved = [] {
    tapedb::InitTapeCache();
    return true;
  }();
  (void)reserved;
}

config::SettingsBlock SettingsOfProgram() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "sondrix";
  return config::SettingsOfProgram(exe.string()).value_or(config::NewProgramFileSettings);
}

std::string DefaultDatabaseName() {
  const config::SettingsBlock setup = SettingsOfProgram();
  const std::string_view name = setup.DatabaseName.View();
  return name.empty() ? "SONDRIX" : std::string(name);
}

int RunTapes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Progress lines go only to the process's own standard error, and only
  // when that is a terminal.
  const Streams io{out, err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1};
  if (args.size() < 2) {
    err << Usage;
    return BadUsage;
  }
  if (args[1] == "--help" || args[1] == "-h") {
    out << Usage;
    return Done;
  }
  if (args[1] == "--version") {
    out << "sondrix-tapes " SONDRIX_VERSION "\n";
    return Done;
  }
  const ToolReporterScope reporter(err);
  int code = Failed;
  try {
    ReserveTapeCache();
    code = RunCommand(args, io);
  } catch (const TapeLayerEnded&) {
    err << "sondrix-tapes: " << args[1] << ": stopped by a failure of the database\n";
  } catch (const std::exception& e) {
    err << "sondrix-tapes: " << args[1] << ": " << e.what() << '\n';
  }
  // What a command wrote is its result: output that did not reach its
  // file (a full disk, a closed pipe) is a failure.
  out.flush();
  if (!out) {
    err << "sondrix-tapes: " << args[1] << ": the output could not be written\n";
    return Failed;
  }
  return code;
}

}  // namespace tapes
