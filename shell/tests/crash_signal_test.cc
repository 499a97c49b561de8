// A crash signal leaves a usable terminal: the handler gives back what the
// program took (its screen, cursor, mouse and line modes), and the signal
// then ends the process as before. The database is not touched on the way:
// it stays marked in use for the next start's repair.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <string>

#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::ProgramSession;
using testsupport::ScratchDir;

class CrashSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(CrashSignalTest, GivesTheTerminalBackAndEndsByTheSignal) {
  const int signo = GetParam();
  ScratchDir dir;
  ProgramSession session(dir);
  // The sanitizers' own reports would end the process with their status:
  // without them the signal's default action is what follows.
  ASSERT_TRUE(session.StartAtMenu(
      testsupport::Options().Env("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0")));
  testsupport::Terminal& t = session.T();
  ASSERT_TRUE(t.AltScreen());
  ASSERT_FALSE(t.CookedMode());
  ASSERT_NE(t.MouseMode(), VTERM_PROP_MOUSE_NONE);
  t.Signal(signo);
  const auto code = t.WaitExit();
  ASSERT_TRUE(code.has_value()) << t.Dump();
  EXPECT_EQ(*code, 128 + signo);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
  EXPECT_EQ(t.MouseMode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(t.CookedMode());
  EXPECT_EQ(dir.Read("SONDRIX.DAT").at(20), 1) << "the crash path closed the database";
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignalTest, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
