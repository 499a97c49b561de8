// How a process ends with a changed Fileblock open: through exit the engine
// closes it; a process that dies leaves it marked for a rebuild.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "isam/isam.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/lifecycle/lifecycle_support.h"

namespace isam::test {
namespace {

enum class Ending { Exit, DieAtOnce, Killed };

// A child process opens SONDRIX, adds one record and ends as told. Returns
// the child's wait status.
int ChangeInChild(Ending ending) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    Fileblock fb = nullptr;
    OpenFileblock(fb, "SONDRIX");
    int32_t r = 0;
    if (IsamStatus.Ok) AddRec(fb, r, RecordBytes(30, "added").data());
    if (!IsamStatus.Ok) ::_exit(2);
    switch (ending) {
      case Ending::Exit: std::exit(0);
      case Ending::DieAtOnce: ::_exit(0);
      case Ending::Killed: ::raise(SIGKILL);
    }
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

void MakeSondrix() {
  Fileblock fb = nullptr;
  MakeFileblock(fb, "SONDRIX", 30, 1, MakeKeyList({{10, 1}}));
  CloseFileblock(fb);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
}

class FileblockExitTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(8), 8);
  }
};

TEST_F(FileblockExitTest, AProcessThatDiesLeavesTheFileblockMarked) {
  for (Ending ending : {Ending::DieAtOnce, Ending::Killed}) {
    SCOPED_TRACE(ending == Ending::Killed ? "killed" : "died at once");
    MakeSondrix();
    const int status = ChangeInChild(ending);
    if (ending == Ending::Killed) {
      ASSERT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(FileBytes("SONDRIX.DAT")[20], 1);
    Fileblock fb = nullptr;
    OpenFileblock(fb, "SONDRIX");
    EXPECT_FALSE(IsamStatus.Ok);
    EXPECT_EQ(IsamStatus.Error, 10010);
    EXPECT_EQ(fb, nullptr);
  }
}

TEST_F(FileblockExitTest, AProcessThatCallsExitHasItsFileblockClosed) {
  MakeSondrix();
  const int status = ChangeInChild(Ending::Exit);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string data = FileBytes("SONDRIX.DAT");
  EXPECT_EQ(data[20], 0);
  EXPECT_EQ(Int32At(data, 8), 1);  // NumRec
  Fileblock fb = nullptr;
  OpenFileblock(fb, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(UsedRecCount(fb), 1);
  CloseFileblock(fb);
}

}  // namespace
}  // namespace isam::test
