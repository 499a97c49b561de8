// A hangup, a kill asking to end (SIGTERM, SIGINT, SIGQUIT from outside) or
// standard input at its end ends the program from whatever screen it shows
// as "Quit program" would: the database closed, the terminal given back,
// nothing said on it, exit code 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::FKey;
using testsupport::ProgramSession;
using testsupport::ScratchDir;
using testsupport::Terminal;

struct ScreenCase {
  const char* name;
  // Drives the program from the main menu to the screen; empty for the
  // title screen, where the program waits before the menu.
  std::function<void(Terminal&)> open;
  const char* shows;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

void AddForm(Terminal& t) { t.Char('A'); }
void AddConfirmation(Terminal& t) {
  t.Char('A');
  ASSERT_TRUE(t.Appears("CASSETTE TAPE DATABASE"));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Key(FKey(2));
}
void Offer(Terminal& t) {
  t.Char('U');
  ASSERT_TRUE(t.Appears("Name of Artist"));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Type("miles");
  t.Key(FKey(2));
}
void UpdateForm(Terminal& t) {
  Offer(t);
  ASSERT_TRUE(t.Appears("matches your selection criteria"));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char('y');
}

const ScreenCase kScreens[] = {
    {"TitleScreen", {}, "Press any key to continue."},
    {"MainMenu", [](Terminal&) {}, "Quit program"},
    {"AddForm", AddForm, "CASSETTE TAPE DATABASE"},
    {"AddConfirmation", AddConfirmation, "finished editing."},
    {"SearchPrompt", [](Terminal& t) { t.Char('U'); }, "Name of Artist"},
    {"SearchOffer", Offer, "matches your selection criteria"},
    {"UpdateForm", UpdateForm, "Accept"},
    {"DeletePrompt", [](Terminal& t) { t.Char('D'); }, "Name of Artist"},
    {"Browser", [](Terminal& t) { t.Char('B'); }, "Sondrix Browser"},
    {"PrinterSetup", [](Terminal& t) { t.Char('C'); }, "Does your printer support"},
    {"DatabaseName", [](Terminal& t) { t.Char('F'); }, "Please enter the filename"},
    {"PrintUtility", [](Terminal& t) { t.Char('P'); }, "Make sure that your printer is turned on"},
    {"HelpWindow", [](Terminal& t) { t.Key(FKey(1)); }, "<F1>Index"},
};

class EndRequestTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  ScratchDir dir_;
  ProgramSession session_{dir_};

  // One tape, so that the search offers it, the browser opens and "Print
  // label" may print: added through the form, as a user adds it.
  void AddTape() {
    ASSERT_TRUE(session_.StartAtMenu());
    Terminal& t = session_.T();
    t.Char('A');
    ASSERT_TRUE(t.Appears("CASSETTE TAPE DATABASE"));
    ASSERT_TRUE(t.WaitForQuiet());
    for (int i = 0; i < 3; ++i) t.Key(VTERM_KEY_TAB);
    t.Type("Miles Davis");
    t.Key(FKey(2));
    ASSERT_TRUE(t.Appears("finished editing."));
    ASSERT_TRUE(t.WaitForQuiet());
    t.Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(session_.AtMenu());
  }
};

TEST_P(EndRequestTest, EndsCleanlyWithTheDatabaseClosed) {
  const ScreenCase& screen = GetParam();
  for (const int signo : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signo));
    if (screen.open) {
      AddTape();  // a fresh run each time, the tape in "Print label"'s reach
      screen.open(session_.T());
    } else {
      session_.Start();
    }
    Terminal& t = session_.T();
    ASSERT_TRUE(t.Appears(screen.shows));
    ASSERT_TRUE(t.WaitForQuiet());
    t.Signal(signo);
    const auto code = t.WaitExit();
    ASSERT_TRUE(code.has_value()) << t.Dump();
    EXPECT_EQ(*code, 0) << "ended by signal " << *code - 128;
    EXPECT_FALSE(t.AltScreen());
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_EQ(session_.NormalTerminalText(), "");
    if (dir_.Exists("SONDRIX.DAT")) {
      EXPECT_EQ(dir_.Read("SONDRIX.DAT").at(20), 0) << "the database was left open";
    }
  }
}

// Standard input at its end from the start (sondrix < /dev/null in a
// terminal), or after the key that passes the title screen: curses reads
// nothing for ever, which must end the program as a hangup does.
TEST(InputAtItsEndTest, EndsAsAHangupEnds) {
  struct Case {
    const char* what;
    const char* command;
    bool opens_database;
  };
  const Case cases[] = {
      {"at the title screen", "exec ./sondrix </dev/null", false},
      {"at the main menu", "printf x | ./sondrix", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ProgramSession session(dir);
    session.Install();
    Terminal t(testsupport::Options().Cwd(dir.Path()));
    t.Start({"/bin/sh", "-c", c.command});
    const auto code = t.WaitExit();
    ASSERT_TRUE(code.has_value()) << "still running\n" << t.Dump();
    EXPECT_EQ(*code, 0) << t.Dump();
    EXPECT_FALSE(t.AltScreen());
    EXPECT_TRUE(t.CursorVisible());
    ASSERT_EQ(dir.Exists("SONDRIX.DAT"), c.opens_database);
    if (c.opens_database) {
      EXPECT_EQ(dir.Read("SONDRIX.DAT").at(20), 0) << "the database was left open";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, EndRequestTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
