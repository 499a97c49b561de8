// The real program sondrix-tapes as a user meets it: usage, the default
// database, the lock while Sondrix has the database open, a database the
// user cannot write, one a killed program left open, and the install.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "config/settings.h"
#include "tapes/tests/tapes_fixture.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ToolTest : public TapesTest {
 protected:
  // Runs `command` by the shell in the test's folder, standard output and
  // error kept apart.
  ToolRun Shell(const std::string& command) {
    const int status = std::system(("cd '" + dir_.Path() + "' && " + command + " >tool.out 2>tool.err").c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir_.Read("tool.out"), dir_.Read("tool.err")};
    std::filesystem::remove(dir_.File("tool.out"));
    std::filesystem::remove(dir_.File("tool.err"));
    return run;
  }
  std::string Tapes() const { return "'" + std::string(SONDRIX_TAPES) + "'"; }
};

TEST_F(ToolTest, HelpAndBadUsage) {
  const ToolRun help = Shell(Tapes() + " --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: sondrix-tapes COMMAND"));
  EXPECT_EQ(Shell(Tapes() + " import --help").code, 0);
  struct Case {
    std::string args;
    std::string said;
  };
  const Case cases[] = {
      {"", "Usage: sondrix-tapes"},
      {"erase", "no such command"},
      {"export --colour", "unknown option: --colour"},
      {"export --format", "option needs a value"},
      {"import", "FILE is needed"},
      {"find x A B", "too many operands"},
      {"check TOOLONGNAME", "at most 8 characters"},
      {"import in.csv x.y", "x.y: not a database name (a base name without extension"},
      {"export SONDRIX.DAT", "SONDRIX.DAT: name the database without .DAT, as SONDRIX"},
      {"check tapes.ix", "tapes.ix: name the database without .IX, as tapes"},
  };
  dir_.Write("in.csv", "Artist\nNew\n");
  for (const Case& c : cases) {
    const ToolRun run = Shell(Tapes() + " " + c.args);
    EXPECT_EQ(run.code, 2) << c.args;
    EXPECT_THAT(run.err, HasSubstr(c.said)) << c.args;
  }
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"in.csv"}) << "no database is made under a name refused";
}

// A copy of the program whose settings block names `name` as the database.
void InstallProgramNaming(const testsupport::ScratchDir& dir, const std::string& name) {
  std::string program = dir.Read("sondrix");
  const config::SettingsBlock fresh = config::NewProgramFileSettings;
  const std::string block(reinterpret_cast<const char*>(&fresh), sizeof fresh);
  const auto at = program.find(block);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(program.find(block, at + 1), std::string::npos) << "one settings block";
  config::SettingsBlock named = fresh;
  named.DatabaseName = tapedb::MakeCountedString<8>(name);
  program.replace(at, sizeof named, reinterpret_cast<const char*>(&named), sizeof named);
  dir.Write("sondrix", program, 0755);
}

TEST_F(ToolTest, TheDefaultDatabaseIsTheOneTheProgramBesideNames) {
  dir_.CopyIn(SONDRIX_TAPES);
  dir_.CopyIn(testsupport::SondrixBinary(), "sondrix");
  InstallProgramNaming(dir_, "TAPES");
  dir_.Write("in.csv", "Artist\nNamed\n");
  EXPECT_EQ(Shell("./sondrix-tapes import in.csv").out, "1 tape added to TAPES\n");
  EXPECT_THAT(Shell("./sondrix-tapes export").out, HasSubstr(",Named,"));
  std::filesystem::remove(dir_.File("sondrix"));
  EXPECT_THAT(Shell("./sondrix-tapes export").err, HasSubstr("SONDRIX: no such database"));
}

TEST_F(ToolTest, NothingChangesWhileTheProgramHasTheDatabaseOpen) {
  MakeDatabase({TapeOf("Held")});
  dir_.Write("in.csv", "Artist\nNew\n");
  testsupport::ProgramSession session(dir_);
  ASSERT_TRUE(session.StartAtMenu());
  const std::string before = Files();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"export"}, {"import", "in.csv"}, {"check"}, {"find", "held"}, {"labels", "--all", "-o", "x.pdf"}}) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.code, 1) << args[0] << run;
    // One line; only a command that would change the database says that it did not.
    EXPECT_EQ(run.err, args[0] == "import" ? "sondrix-tapes: SONDRIX: in use by another program; nothing was changed\n"
                                           : "sondrix-tapes: SONDRIX: in use by another program, which has it open\n")
        << args[0];
  }
  EXPECT_EQ(Files(), before);
  EXPECT_FALSE(dir_.Exists("x.pdf"));
  ASSERT_TRUE(session.Quit());
  EXPECT_EQ(Tool({"import", "in.csv"}).code, 0);
}

TEST_F(ToolTest, AReadOnlyDatabaseIsReadButNotChanged) {
  MakeDatabase({TapeOf("Locked away", "Side")});
  dir_.Write("in.csv", "Artist\nNew\n");
  std::string as_reader = Tapes();
  if (::geteuid() == 0) {
    // The superuser may write anything: the reader is another user.
    dir_.CopyIn(SONDRIX_TAPES);
    ::chmod(dir_.Path().c_str(), 0755);
    as_reader = "setpriv --reuid=65534 --regid=65534 --clear-groups ./sondrix-tapes";
  } else {
    for (const char* file : {"SONDRIX.DAT", "SONDRIX.IX"}) ::chmod(dir_.File(file).c_str(), 0444);
    ::chmod(dir_.Path().c_str(), 0555);
  }
  const std::string before = Files();
  EXPECT_THAT(Shell(as_reader + " export").out, HasSubstr(",Locked away,Side,"));
  EXPECT_EQ(Shell(as_reader + " find away").out, "Locked away | Side /  | \n");
  EXPECT_EQ(Shell(as_reader + " check").out, "SONDRIX: sound\n");
  const ToolRun import = Shell(as_reader + " import in.csv");
  EXPECT_EQ(import.code, 1);
  EXPECT_THAT(import.err, HasSubstr("SONDRIX: cannot be changed: Permission denied"));
  // Left open by a killed program: it cannot be repaired without writing.
  std::string data = dir_.Read("SONDRIX.DAT");
  data[20] = 1;
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod(dir_.File("SONDRIX.DAT").c_str(), 0644);
  dir_.Write("SONDRIX.DAT", data, 0444);
  if (::geteuid() != 0) ::chmod(dir_.Path().c_str(), 0555);
  const ToolRun left_open = Shell(as_reader + " export");
  EXPECT_EQ(left_open.code, 1);
  EXPECT_THAT(left_open.err, HasSubstr("must be repaired first, which needs permission to write"));
  ::chmod(dir_.Path().c_str(), 0700);
  ::chmod(dir_.File("SONDRIX.DAT").c_str(), 0644);
  EXPECT_EQ(Files(), data + "|" + before.substr(before.find('|') + 1));
  data[20] = 0;
  dir_.Write("SONDRIX.DAT", data);
}

TEST_F(ToolTest, ADatabaseAKilledProgramLeftOpenIsRepairedFirst) {
  MakeDatabase({TapeOf("Survivor")});
  std::string data = dir_.Read("SONDRIX.DAT");
  data[20] = 1;  // what a kill after a change leaves
  dir_.Write("SONDRIX.DAT", data);
  const ToolRun run = Shell(Tapes() + " find survivor");
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_EQ(run.out, "Survivor |  /  | \n");
  EXPECT_THAT(run.err, HasSubstr("SONDRIX: was not closed properly: repairing it as Sondrix does at start-up"));
  EXPECT_THAT(run.err, HasSubstr("SONDRIX: repaired"));
  EXPECT_EQ(dir_.Read("SONDRIX.DAT")[20], 0);
}

// The hold is taken before anything is looked at, on the lock file; where
// there is no database it is let go with nothing left in the folder.
TEST_F(ToolTest, NoDatabaseLeavesTheFolderAsItWas) {
  for (const char* command : {"export", "check", "find"}) {
    std::vector<std::string> args = {command};
    if (args[0] == "find") args.push_back("x");
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.code, 1) << command << run;
    EXPECT_THAT(run.err, HasSubstr("no such database")) << command;
    EXPECT_EQ(dir_.List(), std::vector<std::string>{}) << command;
  }
}

// A save file beside the database gets the engine's answer everywhere: a
// rebuild's own is a rebuild cut short, which the open finishes; any other
// is told in the program's words and left alone, nothing called repaired.
TEST_F(ToolTest, ASaveFileIsJudgedAsTheEngineJudgesIt) {
  MakeDatabase({TapeOf("Kept")});
  const std::string data = dir_.Read("SONDRIX.DAT");
  std::string set_aside = data, half_built = data;
  set_aside[20] = 2;   // the rebuild's mark
  half_built[20] = 1;  // the new data file a rebuild was filling
  const std::string stray = "SONDRIX.SAV was found beside the database, but no rebuild of it was under way.";
  struct Case {
    const char* what;
    std::string save, data;
    std::string checked;  // what check says of it
    bool repaired;        // whether a reading command repairs first
  };
  const Case cases[] = {
      {"a stray save file", "not a rebuild's", data, stray, false},
      {"a rebuild's, beside a closed data file", set_aside, data, stray, false},
      {"a rebuild's, beside its half-built data file", set_aside, half_built,
       "SONDRIX.SAV: a rebuild was cut short; the next open finishes it", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("SONDRIX.DAT", c.data);
    dir_.Write("SONDRIX.SAV", c.save);
    const ToolRun check = Tool({"check"});
    EXPECT_EQ(check.code, 1) << check;
    EXPECT_THAT(check.out, HasSubstr(c.checked + "\n")) << check;
    const ToolRun run = Tool({"export"});
    EXPECT_EQ(run.code, 0) << run;
    EXPECT_THAT(run.out, HasSubstr(",Kept,"));
    if (c.repaired) {
      EXPECT_THAT(run.err, HasSubstr("SONDRIX: repaired")) << run;
      EXPECT_FALSE(dir_.Exists("SONDRIX.SAV"));
    } else {
      EXPECT_THAT(run.err, HasSubstr("sondrix-tapes: " + stray)) << run;
      EXPECT_THAT(run.err, Not(HasSubstr("repair"))) << run;
      EXPECT_EQ(dir_.Read("SONDRIX.SAV"), c.save);
    }
    std::filesystem::remove(dir_.File("SONDRIX.SAV"));
  }
}

TEST_F(ToolTest, InstallPutsBothProgramsAndTheManualPageInPlace) {
  const ToolRun install =
      Shell("cmake --install '" + std::string(SONDRIX_BUILD_DIR) + "' --prefix '" + dir_.File("prefix") + "'");
  ASSERT_EQ(install.code, 0) << install;
  for (const char* file : {"prefix/bin/sondrix", "prefix/bin/sondrix-tapes", "prefix/share/man/man1/sondrix-tapes.1"})
    EXPECT_TRUE(dir_.Exists(file)) << file;
  const ToolRun page = Shell("groff -man -Tutf8 -ww -z prefix/share/man/man1/sondrix-tapes.1");
  EXPECT_EQ(page.code, 0);
  EXPECT_EQ(page.err, "") << "the manual page renders without warnings";
}

// import, export and check of many tapes show how far they have come on
// one line of a terminal's standard error, cleared when they are done;
// standard error in a file shows none, nor does a terminal for a few tapes.
TEST_F(ToolTest, LongCommandsShowTheirProgressOnATerminalOnly) {
  std::string many = "Artist,SideATitle\n", few = many;
  for (int i = 0; i < 6000; ++i) many += "Artist " + std::to_string(i % 700) + ",Title " + std::to_string(i) + "\n";
  for (int i = 0; i < 10; ++i) few += "Few " + std::to_string(i) + ",Title\n";
  dir_.Write("many.csv", many);
  dir_.Write("few.csv", few);
  struct Case {
    std::string command;  // by the shell, standard error the terminal's
    std::string line;     // the progress line as it ends, empty for none
    std::string last;     // what the screen shows at the end
  };
  const Case cases[] = {
      {"import many.csv", "sondrix-tapes: import: 6000 of 6000 tapes", "6000 tapes added to SONDRIX"},
      {"export >out.csv", "sondrix-tapes: export: 6000 of 6000 tapes", "$ "},
      {"check", "sondrix-tapes: check: index 3 of 3: 6000 of 6000 tapes", "SONDRIX: sound"},
      {"import few.csv SMALL", "", "10 tapes added to SMALL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testsupport::Terminal t(testsupport::Options().Cwd(dir_.Path()).Size(100, 25));
    t.Start({"/bin/sh", "-c", Tapes() + " " + c.command + "; printf '$ '; sleep 30"});
    ASSERT_TRUE(t.WaitForText(c.last, std::chrono::seconds(60))) << t.Dump();
    if (c.line.empty()) {
      EXPECT_THAT(t.Output(), Not(HasSubstr(" tapes\x1b[K"))) << t.Dump();
    } else {
      EXPECT_THAT(t.Output(), HasSubstr("\r" + c.line + "\x1b[K")) << t.Dump();
    }
    // Cleared: no cell of the screen holds the line any more.
    EXPECT_FALSE(t.Contains(" of 6000 tapes")) << t.Dump();
  }
  // In a file, none.
  for (const std::string command : {"export", "check"}) {
    const ToolRun run = Shell(Tapes() + " " + command);
    EXPECT_EQ(run.code, 0) << run;
    EXPECT_THAT(run.err, Not(HasSubstr("of 6000 tapes"))) << command;
  }
  std::filesystem::remove(dir_.File("SONDRIX.DAT"));
  std::filesystem::remove(dir_.File("SONDRIX.IX"));
  const ToolRun imported = Shell(Tapes() + " import many.csv");
  EXPECT_EQ(imported.err, "sondrix-tapes: SONDRIX: made a new database\n");
}

}  // namespace
}  // namespace tapes::test
