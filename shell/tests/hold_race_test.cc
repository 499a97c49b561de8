// Two copies at the same moment, as a user meets them: the program in a
// terminal, stopped half way through making or rebuilding its database by
// the file layer's stall seam (the test copy stall_probe), and the real
// sondrix-tapes started beside it. The tool is kept out and changes
// nothing; the program goes on as if alone. And the program stopped in
// its rebuild and killed there: the next start finishes that rebuild.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/tests/program_steps.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::ScratchDir;
using testsupport::Terminal;
using namespace programsteps;

struct ToolRun {
  int code;
  std::string err;
};

ToolRun Import(const ScratchDir& dir, const std::string& artist) {
  dir.Write("in.csv", "Artist\n" + artist + "\n");
  const std::string command = "cd '" + dir.Path() + "' && '" + SONDRIX_TAPES + "' import in.csv >/dev/null 2>tool.err";
  const int status = std::system(command.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("tool.err")};
  std::filesystem::remove(dir.File("in.csv"));
  std::filesystem::remove(dir.File("tool.err"));
  return run;
}

// The program in `dir`, to stop at the planned call: the FIFOs by which it
// says it got there and is let go on.
class StoppedProgram {
 public:
  StoppedProgram(const ScratchDir& dir, const std::vector<std::string>& stall) : dir_(dir) {
    ::mkfifo(dir.File("reached").c_str(), 0600);
    ::mkfifo(dir.File("resume").c_str(), 0600);
    reached_ = ::open(dir.File("reached").c_str(), O_RDWR | O_CLOEXEC);
    resume_ = ::open(dir.File("resume").c_str(), O_RDWR | O_CLOEXEC);
    const std::string copy = dir.CopyIn(STALL_PROBE, "sondrix");
    std::vector<std::string> argv = {copy};
    argv.insert(argv.end(), stall.begin(), stall.end());
    argv.push_back(dir.File("reached"));
    argv.push_back(dir.File("resume"));
    t_.Start(argv);
  }
  ~StoppedProgram() {
    ::close(reached_);
    ::close(resume_);
    std::filesystem::remove(dir_.File("reached"));
    std::filesystem::remove(dir_.File("resume"));
  }
  Terminal& T() { return t_; }
  bool Stopped() {
    pollfd ready{reached_, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 5000) == 1 && ::read(reached_, &byte, 1) == 1;
  }
  void LetGo() {
    const char byte = 1;
    ASSERT_EQ(::write(resume_, &byte, 1), 1);
  }

 private:
  const ScratchDir& dir_;
  int reached_ = -1;
  int resume_ = -1;
  Terminal t_{testsupport::Options().Cwd(dir_.Path())};
};

constexpr char kInUse[] = "SONDRIX: in use by another program; nothing was changed";

// The first start on an empty folder is stopped before it makes the index
// file: nothing of the database exists yet, but the program holds its name.
TEST(HoldRaceTest, TheToolBesideAFirstStartIsKeptOut) {
  ScratchDir dir;
  StoppedProgram program(dir, {"create", "SONDRIX.IX", "BEFORE"});
  Terminal& t = program.T();
  PassTitleScreen(t);
  ASSERT_TRUE(program.Stopped()) << t.Dump();
  const ToolRun tool = Import(dir, "Tool");
  EXPECT_EQ(tool.code, 1) << tool.err;
  EXPECT_NE(tool.err.find(kInUse), std::string::npos) << tool.err;
  program.LetGo();
  ASSERT_TRUE(t.Appears("Quit program"));
  ASSERT_TRUE(t.WaitForQuiet());
  AddTape(t, "Program");
  Quit(t);
  EXPECT_EQ(StoredArtists(dir), std::vector<std::string>{"Program"});
}

// Two programs given the title key at once on an empty folder: the second
// starts while the first is stopped before it makes the index file.
TEST(HoldRaceTest, OfTwoProgramsOnAnEmptyFolderTheSecondIsKeptOut) {
  ScratchDir dir;
  StoppedProgram first(dir, {"create", "SONDRIX.IX", "BEFORE"});
  PassTitleScreen(first.T());
  ASSERT_TRUE(first.Stopped()) << first.T().Dump();
  Terminal second(testsupport::Options().Cwd(dir.Path()));
  second.Start({dir.CopyIn(testsupport::SondrixBinary(), "sondrix-b")});
  PassTitleScreen(second);
  const auto code = second.WaitExit();
  ASSERT_TRUE(code.has_value()) << second.Dump();
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(second.Contains("The database is in use by another copy of Sondrix.")) << second.Dump();
  first.LetGo();
  ASSERT_TRUE(first.T().Appears("Quit program"));
  ASSERT_TRUE(first.T().WaitForQuiet());
  AddTape(first.T(), "First");
  Quit(first.T());
  EXPECT_EQ(StoredArtists(dir), std::vector<std::string>{"First"});
}

// "Rebuild database" closes, rebuilds and opens again; the program is
// stopped in the rebuild once the old data is gone and only the new data
// file holds the tapes.
TEST(HoldRaceTest, TheToolBesideTheMenusRebuildIsKeptOut) {
  ScratchDir dir;
  StoppedProgram program(dir, {"erase", "SONDRIX.SAV", "AFTER"});
  Terminal& t = program.T();
  StartAtMenu(t);
  AddTape(t, "Before");
  t.Char('R');
  ASSERT_TRUE(program.Stopped()) << t.Dump();
  const ToolRun tool = Import(dir, "Tool");
  EXPECT_EQ(tool.code, 1) << tool.err;
  EXPECT_NE(tool.err.find(kInUse), std::string::npos) << tool.err;
  program.LetGo();
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains(" Rebuild Utility ") && t.Contains("Quit program"); })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
  EXPECT_FALSE(t.Contains("in use by another copy"));
  Quit(t);
  EXPECT_EQ(StoredArtists(dir), std::vector<std::string>{"Before"});
}

// A rebuild of a data file cut short of the records it counts, killed
// just after the data file became the save file: the next start finishes
// it, with every tape it can read, and takes the save file for its own.
TEST(HoldRaceTest, TheNextStartFinishesARebuildOfDamagedDataKilledHalfWay) {
  ScratchDir dir;
  {
    Terminal t = testsupport::StartSondrix(dir);
    StartAtMenu(t);
    for (const char* artist : {"Alpha", "Beta", "Gamma"}) AddTape(t, artist);
    Quit(t);
  }
  std::string data = dir.Read("SONDRIX.DAT");
  data.resize(data.size() - 100);  // Gamma cut short
  dir.Write("SONDRIX.DAT", data);
  {
    StoppedProgram program(dir, {"rename", "SONDRIX.DAT", "AFTER"});
    Terminal& t = program.T();
    StartAtMenu(t);
    t.Char('R');
    ASSERT_TRUE(program.Stopped()) << t.Dump();
    ASSERT_TRUE(dir.Exists("SONDRIX.SAV"));
    t.Signal(SIGKILL);
    ASSERT_TRUE(t.WaitExit().has_value());
  }
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  EXPECT_EQ(t.Output().find("no rebuild of it was under way"), std::string::npos) << t.Dump();
  Quit(t);
  EXPECT_FALSE(dir.Exists("SONDRIX.SAV"));
  EXPECT_EQ(StoredArtists(dir), (std::vector<std::string>{"Alpha", "Beta"}));
}

}  // namespace
