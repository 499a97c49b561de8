// The paths that end the program, with the real end: exit code 0, and the
// engine's exit procedure still closes the open Fileblock.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/iofault.h"
#include "platform/memory.h"
#include "tapedb/tests/tape_fixture.h"

namespace tapedb::test {
namespace {

class FatalPathTest : public TapeDatabaseTest {};

// The page cache is taken once per run, so the death test runs in a fresh
// copy of the test program.
TEST(PageCacheTest, NoRoomForThePageCacheEndsTheProgramWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Half of 10 buffers is kept free: 5 buffers, fewer than the 8 needed.
  // The message is looked for on stderr, where the death test can see it.
  EXPECT_EXIT(
      {
        platform::SetFreeMemoryForTests(10 * 4001);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        InitTapeCache();
      },
      testing::ExitedWithCode(0), "Insufficient memory to run Sondrix\\. Requires at least 256K\\.");
}

// UpdateTape fails at the new artist (planted beforehand), and the undo
// cannot write the old record back.
void UndoThatFails() {
  const TapeRecord old_tape = TapeOf("Old");
  const TapeRecord new_tape = TapeOf("New");
  isam::AddKey(TapeFileblock, 1, 1, TapeKey(new_tape, 1));
  platform::RecordIo(true);
  platform::FailIo(DataFile, platform::IoOp::Write, 2, EIO);  // the rewrite of the old record
  UpdateTape(new_tape, old_tape, 1);
}

TEST_F(FatalPathTest, AnUndoThatFailsIsToldAndEndsTheProgram) {
  MakeDatabase({TapeOf("Old")});
  EXPECT_EQ(EndCodeOf(UndoThatFails), 0);
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0].substr(0, 8), "10140 : ");
  EXPECT_EQ(Lines()[1], "Unable to undo the change: the next start rebuilds the database.");
}

// Ends as the program does, with the I/O record (a test's own) off first.
class ExitWithoutIoRecord final : public Reporter {
 public:
  void WriteLine(std::string_view) override {}
  void ClearWindow() override {}
  void NormalCursor() override {}
  void EndProgram(int exit_code) override {
    platform::RecordIo(false);
    std::exit(exit_code);
  }
};

// Left marked in use: the next start rebuilds it, every live tape with its
// keys.
TEST_F(FatalPathTest, AfterAFailedUndoTheDatabaseIsClosedForTheRebuildAtTheNextStart) {
  MakeDatabase({TapeOf("Old")});
  EXPECT_EXIT(
      {
        ExitWithoutIoRecord reporter;
        SetReporter(&reporter);
        UndoThatFails();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir_.Read(DataFile).at(20), '\1') << "InUse byte";
}

}  // namespace
}  // namespace tapedb::test
