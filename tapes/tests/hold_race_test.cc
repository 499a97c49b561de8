// Two copies at the same moment: a copy of the program (a child process
// running the program's open, make and rebuild, stopped half way by the
// file layer's stall seam) and a second copy, the real sondrix-tapes or
// another program, started while the first is stopped. Exactly one has the
// database; the other says it is in use and changes nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/crash_point.h"
#include "tapedb/tapedb.h"
#include "tapes/tapes.h"
#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;

// A child process that runs `work` and stops at the planned call until
// let go.
class StoppedCopy {
 public:
  StoppedCopy(platform::IoOp op, const std::string& file, bool after, const std::function<bool()>& work) {
    if (::pipe(reached_) != 0 || ::pipe(resume_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    platform::PlanStall(op, file, after, reached_[1], resume_[0]);
    ::_exit(work() ? 0 : 1);
  }
  ~StoppedCopy() {
    LetGo();
    for (int fd : {reached_[0], reached_[1], resume_[0], resume_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Whether the child came to the planned call.
  bool Stopped() {
    char byte = 0;
    return pid_ > 0 && ::read(reached_[0], &byte, 1) == 1;
  }
  // Lets the child go on; its exit code, or -1.
  int LetGo() {
    if (pid_ <= 0) return -1;
    const char byte = 1;
    if (::write(resume_[1], &byte, 1) != 1) return -1;
    int status = 0;
    const pid_t pid = pid_;
    pid_ = -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int reached_[2] = {-1, -1};
  int resume_[2] = {-1, -1};
  pid_t pid_ = -1;
};

class HoldRaceTest : public TapesTest {
 protected:
  ToolRun RealTool(const std::string& args) {
    const std::string command = "cd '" + dir_.Path() + "' && '" + SONDRIX_TAPES + "' " + args + " >tool.out 2>tool.err";
    const int status = std::system(command.c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir_.Read("tool.out"), dir_.Read("tool.err")};
    std::filesystem::remove(dir_.File("tool.out"));
    std::filesystem::remove(dir_.File("tool.err"));
    return run;
  }

  // The second copy, while the first is stopped: the real tool importing a
  // tape; the real tool reading, as a user who can neither make nor open
  // the lock file (it holds the data file alone); or another program
  // opening the database and adding a tape.
  enum class Second { Tool, LockedOutReader, Program };
  static const char* Named(Second second) {
    return second == Second::Tool      ? "the tool beside"
           : second == Second::Program ? "a program beside"
                                       : "a reader beside";
  }

  void SecondCopyIsKeptOut(Second kind) {
    if (kind == Second::Tool) {
      dir_.Write("in.csv", "Artist\nSecond\n");
      const ToolRun run = RealTool("import in.csv");
      EXPECT_EQ(run.code, 1) << run;
      EXPECT_THAT(run.err, HasSubstr("SONDRIX: in use by another program; nothing was changed")) << run;
      std::filesystem::remove(dir_.File("in.csv"));
      return;
    }
    if (kind == Second::LockedOutReader) {
      ASSERT_EQ(::chmod(dir_.File("SONDRIX.LCK").c_str(), 0), 0);
      // The superuser opens anything: the reader is another user then, in a
      // folder it cannot write.
      std::string reader = "'" + std::string(SONDRIX_TAPES) + "'";
      if (::geteuid() == 0) {
        ::chmod(dir_.Path().c_str(), 0755);
        reader = "setpriv --reuid=65534 --regid=65534 --clear-groups " + reader;
      }
      const std::string command = "cd '" + dir_.Path() + "' && " + reader + " export 2>&1";
      FILE* pipe = ::popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string said;
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
      const int status = ::pclose(pipe);
      ::chmod(dir_.File("SONDRIX.LCK").c_str(), 0644);
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << said;
      EXPECT_THAT(said, HasSubstr("SONDRIX: in use by another program, which has it open"));
      return;
    }
    StoppedCopy second(platform::IoOp::Create, "NOTHING", false, [] {
      ReserveTapeCache();
      if (tapedb::TryOpenTapeDatabase("SONDRIX")) {
        tapedb::AddTape(TapeOf("Second"));
        tapedb::CloseTapeDatabase();
        return true;
      }
      return !tapedb::DatabaseInUse();
    });
    EXPECT_EQ(second.LetGo(), 1) << "the second program was not kept out";
  }

  std::string Artists() { return Tool({"export"}).out; }
};

// The first copy, the program's open or the tool's import, is stopped
// just before it makes the index file: it holds the name, and nothing of
// the database exists yet (a reader finds no database then).
TEST_F(HoldRaceTest, OfTwoCopiesOnAnEmptyFolderOneMakesTheDatabase) {
  const std::function<bool()> program = [] {
    ReserveTapeCache();
    if (!tapedb::TryOpenTapeDatabase("SONDRIX") || !tapedb::AddTape(TapeOf("First"))) return false;
    return tapedb::CloseTapeDatabase();
  };
  const std::function<bool()> tool = [] {
    std::ostringstream out, err;
    return RunTapes({"sondrix-tapes", "import", "first.csv"}, out, err) == 0;
  };
  for (const bool first_is_tool : {false, true}) {
    for (const Second second : {Second::Tool, Second::Program}) {
      SCOPED_TRACE(std::string(first_is_tool ? "the tool first, " : "a program first, ") + Named(second));
      for (const std::string& name : dir_.List()) std::filesystem::remove(dir_.File(name));
      dir_.Write("first.csv", "Artist\nFirst\n");
      {
        StoppedCopy first(platform::IoOp::Create, "SONDRIX.IX", false, first_is_tool ? tool : program);
        ASSERT_TRUE(first.Stopped());
        SecondCopyIsKeptOut(second);
        EXPECT_EQ(first.LetGo(), 0);
      }
      EXPECT_THAT(Artists(), HasSubstr(",First,"));
      EXPECT_THAT(Artists(), ::testing::Not(HasSubstr(",Second,")));
    }
  }
}

// The menu's "Rebuild database": closed, rebuilt and opened again. The
// first copy is stopped in the rebuild once the old data is gone and the
// new data file alone holds the tapes: held since before it had its name,
// it keeps out even a reader that cannot hold the lock file.
TEST_F(HoldRaceTest, NoOtherCopyGetsInWhileTheMenuRebuilds) {
  MakeDatabase({TapeOf("One"), TapeOf("Two"), TapeOf("Three")});
  for (const Second second : {Second::Tool, Second::LockedOutReader, Second::Program}) {
    SCOPED_TRACE(Named(second));
    {
      StoppedCopy first(platform::IoOp::Erase, "SONDRIX.SAV", true, [] {
        ReserveTapeCache();
        tapedb::OpenTapeDatabase("SONDRIX");
        tapedb::CloseTapeDatabase(tapedb::AfterClose::KeepHeld);
        tapedb::RebuildTapeDatabase("SONDRIX");
        tapedb::OpenTapeDatabase("SONDRIX");
        return tapedb::CloseTapeDatabase();
      });
      ASSERT_TRUE(first.Stopped());
      SecondCopyIsKeptOut(second);
      EXPECT_EQ(first.LetGo(), 0);
    }
    const std::string artists = Artists();
    for (const char* artist : {",One,", ",Two,", ",Three,"}) EXPECT_THAT(artists, HasSubstr(artist));
    EXPECT_THAT(artists, ::testing::Not(HasSubstr(",Second,")));
  }
}

}  // namespace
}  // namespace tapes::test
