// The harness against small programs of the system: sh, printf, stty, dd, od.
#include "tests/support/terminal.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/program_session.h"
#include "tests/support/scratch.h"
#include "tests/support/settle_marks.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// The process the Terminal starts is the shell itself, so its pid and exit status are the ones
// observed. A script that ends in exec keeps that pid, and a signal then reaches the new program
// directly.
std::vector<std::string> Sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Two lowercase digits per byte without separators, the form that od -tx1 gives once tr has
// removed spaces and newlines: "\033[A" becomes 1b5b41. Reading each byte as unsigned keeps values
// such as 0xc3 from giving negative indexes.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Counts the entries of /proc/self/fd, skipping "." and "..". Taken before and after a Terminal's
// life, equal counts show that no descriptor was left open.
int OpenFds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n - 1;  // the DIR's own
}

// --- What a program writes, read back cell by cell. Each script runs to its
// end; the screen stays as it left it.
struct ScreenCase {
  const char* name;
  std::string script;
  // Called after the program has ended, so it reads a settled screen and needs no waits.
  std::function<void(Terminal&)> check;
};

const ScreenCase kScreenCases[] = {
    {"colours_and_attributes",
     R"(printf '\033[31;44mA\033[0m\033[97;41mB\033[0m\033[1;37mC\033[0m\033[5mD\033[0m\033[7mE\033[0m\033[4mF\033[0m\033[38;5;200mG\033[0m\033[1;34;47mH')",
     [](Terminal& t) {
       Cell a = t.At(1, 1);
       EXPECT_EQ(a.text, "A");
       EXPECT_EQ(a.ch, U'A');
       EXPECT_EQ(a.fg, 1);
       EXPECT_EQ(a.bg, 4);
       // ANSI 1 and 4 are PC 4 and 1, so the byte is background 1 in the high half and foreground
       // 4 in the low half.
       EXPECT_EQ(DosAttr(a), 0x14);  // PC red on blue
       EXPECT_EQ(t.At(2, 1).fg, 15);
       EXPECT_EQ(t.AttrAt(2, 1), 0x4F);  // bright white on red
       EXPECT_TRUE(t.At(3, 1).bold);
       EXPECT_EQ(t.AttrAt(3, 1), 0x0F);  // bold light grey counts as white
       EXPECT_TRUE(t.At(4, 1).blink);
       // The default colours give 0x07 and blink adds bit 7.
       EXPECT_EQ(t.AttrAt(4, 1), 0x87);
       EXPECT_TRUE(t.At(5, 1).reverse);
       EXPECT_EQ(t.AttrAt(5, 1), 0x70);  // reverse of the default colours
       EXPECT_TRUE(t.At(6, 1).underline);
       EXPECT_EQ(t.At(6, 1).fg, -1);
       EXPECT_EQ(t.At(6, 1).bg, -1);
       EXPECT_EQ(t.AttrAt(6, 1), 0x07);
       EXPECT_EQ(t.At(7, 1).fg, 200);
       EXPECT_EQ(t.AttrAt(8, 1), 0x79);  // bold blue on white: light blue on light grey
     }},
    {"cursor_moves_and_glyphs", R"(printf '\033[5;10HZ╔═╗\033[2;3Hé\033[25;80HQ\033[3;1H漢x')",
     [](Terminal& t) {
       EXPECT_EQ(t.At(10, 5).text, "Z");
       EXPECT_EQ(t.Text(10, 5, 4), "Z╔═╗");
       EXPECT_EQ(t.At(11, 5).ch, U'╔');
       // Two erased cells, é in column 3 and 77 more erased cells make up the 80 columns.
       EXPECT_EQ(t.Row(2), "  é" + std::string(77, ' '));
       EXPECT_EQ(t.At(80, 25).text, "Q");
       EXPECT_EQ(t.Text(78, 25, 10), "  Q");  // cut at the edge
       Cell erased = t.At(1, 1);
       EXPECT_EQ(erased.text, "");
       EXPECT_EQ(erased.ch, 0u);
       EXPECT_TRUE(erased.Blank());
       EXPECT_EQ(t.At(1, 3).width, 2);
       EXPECT_EQ(t.At(2, 3).width, 0);
       EXPECT_EQ(t.Text(1, 3, 3), "漢x");
       // The wide glyph takes columns 1 and 2 and x takes column 3, which leaves the cursor in
       // column 4.
       EXPECT_EQ(t.Cursor(), std::make_pair(4, 3));
       EXPECT_TRUE(t.Contains("Z╔═╗"));
       // Find counts cells, not bytes: Z is in column 10 and the three box characters, each three
       // bytes in UTF-8, are in 11 to 13.
       EXPECT_EQ(t.Find("╗"), std::make_pair(13, 5));
       EXPECT_EQ(t.Find("x"), std::make_pair(3, 3));  // after the double-width glyph
       EXPECT_EQ(t.Find("absent"), std::nullopt);
       EXPECT_FALSE(t.Contains("Z╔═╗Q"));
     }},
    {"terminfo_sequences", "tput setaf 11; tput setab 4; printf Y; tput sgr0; tput cup 9 19; printf Z; tput bel",
     [](Terminal& t) {
       // ANSI 11 is PC 14 and ANSI 4 is PC 1, hence 0x1E.
       EXPECT_EQ(t.AttrAt(1, 1), 0x1E);  // PC yellow on blue
       // tput cup takes row and column counted from 0, so "9 19" is column 20, row 10 here.
       EXPECT_EQ(t.At(20, 10).text, "Z");
       EXPECT_EQ(t.Bells(), 1);
     }},
    {"cursor_hidden_and_bells", R"(printf 'a\007b\007\033[?25l')",
     [](Terminal& t) {
       EXPECT_EQ(t.Bells(), 2);
       EXPECT_TRUE(t.Contains("ab"));
       EXPECT_FALSE(t.CursorVisible());
     }},
};

// gtest finds this overload by argument-dependent lookup and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTest, ShowsWhatTheProgramWrote) {
  Terminal t;
  t.Start(Sh(GetParam().script));
  ASSERT_EQ(t.WaitExit(), 0);
  GetParam().check(t);
  // One dump after all the checks serves every failed expectation in the case, so the checks need
  // not each add their own.
  if (HasFailure()) ADD_FAILURE() << t.Dump() << t.DumpAttrs();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTest, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- What the harness sends, read back by the program in raw mode.
struct InputCase {
  const char* name;
  std::string setup;  // run before READY: modes the program sets
  std::function<void(Terminal&)> send;
  // Its length is also the number of bytes dd reads, so if fewer arrive the program never ends and
  // WaitExit times out. In the case without a mouse mode the click comes before the typed x, so a
  // byte sent by the click would be read in its place.
  std::string expected;
};

// clang-format off
const InputCase kInputCases[] = {
    {"cursor_key", ":", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, "\033[A"},
    {"application_cursor_key", R"(printf '\033[?1h')", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, "\033OA"},
    {"function_keys", ":", [](Terminal& t) { t.Key(FKey(1)); t.Key(FKey(5)); t.Key(FKey(1), VTERM_MOD_SHIFT); },
     "\033OP\033[15~\033[1;2P"},
    {"control_alt_and_shift_tab", ":",
     [](Terminal& t) { t.Char('c', VTERM_MOD_CTRL); t.Char('x', VTERM_MOD_ALT); t.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT); },
     "\003\033x\033[Z"},
    {"typed_text_and_enter", ":", [](Terminal& t) { t.Type("aé"); t.Key(VTERM_KEY_ENTER); t.Raw("\001"); },
     "a\xc3\xa9\r\001"},
    // ncurses enables the mouse in one sequence, here cut in two writes
    {"sgr_mouse_click", R"(printf '\033[?1006;10'; sleep 0.05; printf '00h')", [](Terminal& t) { t.Click(10, 5); t.Click(80, 25, 3); },
     "\033[<0;10;5M\033[<0;10;5m\033[<2;80;25M\033[<2;80;25m"},
    {"no_mouse_mode_no_mouse_bytes", ":", [](Terminal& t) { t.Click(10, 5); t.Type("x"); }, "x"},
    {"size_report", R"(printf '\033[18t')", [](Terminal&) {}, "\033[8;25;80t"},
};
// clang-format on

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputTest, ArrivesAsARealTerminalSendsIt) {
  const InputCase& c = GetParam();
  Terminal t;
  t.Start(Sh("stty raw -echo; " + c.setup + "; printf READY; x=$(dd bs=1 count=" + std::to_string(c.expected.size()) +
             " 2>/dev/null | od -An -v -tx1 | tr -d ' \\n'); printf '\\r\\n[%s]\\r\\n' \"$x\""));
  ASSERT_TRUE(t.Appears("READY"));
  c.send(t);
  ASSERT_EQ(t.WaitExit(), 0) << t.Dump();
  EXPECT_NE(t.Output().find("[" + Hex(c.expected) + "]"), std::string::npos) << "expected [" << Hex(c.expected) << "]\n"
                                                                             << t.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, InputTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each read in the script holds the program still until Enter, so that the screen can be checked
// in between.
TEST(TerminalTest, AlternateScreenIsShownAndLeft) {
  Terminal t;
  t.Start(Sh(R"(printf 'main\033[?1049halt'; read x; printf '\033[?1049l after'; read y)"));
  ASSERT_TRUE(t.Appears("alt"));
  EXPECT_TRUE(t.AltScreen());
  EXPECT_FALSE(t.Contains("main"));
  t.Key(VTERM_KEY_ENTER);
  // Leaving the alternate screen restores the cursor saved on entering it, just after "main", so
  // the new text joins on there. The echoed Enter moved the cursor of the alternate screen only.
  ASSERT_TRUE(t.Appears("main after"));
  EXPECT_FALSE(t.AltScreen());
  EXPECT_NE(t.Output().find("\033[?1049l"), std::string::npos);
  t.Key(VTERM_KEY_ENTER);
  EXPECT_EQ(t.WaitExit(), 0);
}

// --- The end of a program.
struct ExitCase {
  const char* name;
  const char* script;
  int signal;  // sent once the program runs, 0 for none
  // For a death by signal this is 128 plus its number: SIGINT is 2, so signal_sent expects 130.
  int expected;
};

const ExitCase kExitCases[] = {
    {"exit_code", "exit 3", 0, 3},
    {"own_signal", "kill -TERM $$", 0, 128 + SIGTERM},
    {"signal_sent", "printf READY; exec sleep 30", SIGINT, 128 + SIGINT},
    {"leaves_a_process_holding_the_pty", "sleep 30 & exit 4", 0, 4},
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitTest : public ::testing::TestWithParam<ExitCase> {};

// In the last case the background sleep keeps the pty open for 30 seconds, longer than the default
// timeout of WaitExit. The end therefore has to be noticed from the shell's exit, not from the pty
// closing.
TEST_P(ExitTest, GivesTheCode) {
  const ExitCase& c = GetParam();
  Terminal t;
  t.Start(Sh(c.script));
  if (c.signal) {
    ASSERT_TRUE(t.Appears("READY"));
    t.Signal(c.signal);
  }
  EXPECT_EQ(t.WaitExit(), c.expected);
  EXPECT_FALSE(t.Running());
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The output is far larger than a pty buffers, so the program blocks unless WaitExit keeps reading
// while it waits.
TEST(TerminalTest, ReadsAllOutputWrittenBeforeTheEnd) {
  Terminal t;
  t.Start(Sh("head -c 300000 /dev/zero | tr '\\0' x; printf END; exit 7"));
  EXPECT_EQ(t.WaitExit(), 7);
  std::string out = t.Output();
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 300000);
  EXPECT_TRUE(out.ends_with("END"));
  // 300000 characters are exactly 3750 rows of 80, so END starts a row of its own and is not split
  // at the edge.
  EXPECT_TRUE(t.Contains("END"));
}

TEST(TerminalTest, TeardownKillsAndReapsAndClosesEverything) {
  int fds = OpenFds();
  pid_t pid;
  {
    Terminal t;
    // Ignored signals stay ignored across exec, so sleep survives TERM and HUP and the destructor
    // has to use SIGKILL.
    t.Start(Sh("trap '' TERM HUP; printf READY; exec sleep 30"));
    ASSERT_TRUE(t.Appears("READY"));
    pid = t.Pid();
    EXPECT_GT(pid, 0);
    // A wait that times out must leave the program running, so that it is the destructor that ends
    // it.
    EXPECT_EQ(t.WaitExit(50ms), std::nullopt);
    EXPECT_TRUE(t.Running());
  }
  // A child still running would give 0 and a zombie its pid; -1 with ECHILD means that it has been
  // waited for already.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // reaped: no zombie left
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(OpenFds(), fds);
  {
    Terminal unused;  // never started
  }
  EXPECT_EQ(OpenFds(), fds);
}

TEST(TerminalTest, ReportsAProgramThatCannotRun) {
  Terminal t;
  EXPECT_NONFATAL_FAILURE(t.Start({"/nonexistent/program"}), "cannot run /nonexistent/program: exec");
  // The failed exec still counts as a started program that ended with 127, the shell's code for a
  // command not found. That is why the second Start below is refused.
  EXPECT_EQ(t.WaitExit(), 127);
  EXPECT_NONFATAL_FAILURE(t.At(81, 1), "outside the 80x25 screen");
  EXPECT_NONFATAL_FAILURE(t.Start({"/bin/true"}), "already started");
}

TEST(TerminalTest, ResizeChangesEmulatorAndPty) {
  Terminal t;
  // The read holds stty back until Enter is sent, after the resize. stty prints rows before
  // columns, hence "30 100" below.
  t.Start(Sh("printf READY; read x; stty size"));
  ASSERT_TRUE(t.Appears("READY"));
  t.Resize(100, 30);
  EXPECT_EQ(t.Size(), std::make_pair(100, 30));
  t.Key(VTERM_KEY_ENTER);
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_TRUE(t.Contains("30 100")) << t.Dump();
  // size() counts bytes, which equals the width only because the row holds nothing but ASCII.
  EXPECT_EQ(t.Row(30).size(), 100u);
}

struct ResizeRequestCase {
  const char* name;
  bool honour;
  const char* request;
  // Both are (cols, rows), the reverse of the order in the request: "8;25;80" is recorded as {80,
  // 25}.
  std::pair<int, int> recorded, size;
};

const ResizeRequestCase kResizeRequestCases[] = {
    {"honoured", true, "8;25;80", {80, 25}, {80, 25}},
    {"only_recorded", false, "8;25;80", {80, 25}, {60, 20}},
    {"omitted_rows_kept", true, "8;;100", {100, 20}, {100, 20}},
};

void PrintTo(const ResizeRequestCase& c, std::ostream* os) { *os << c.name; }

class ResizeRequestTest : public ::testing::TestWithParam<ResizeRequestCase> {};

// The request and READY come from one printf, so once READY shows, the request has been handled.
// Starting from 60x20 lets each outcome be told apart, and stty then reports the pty's size as a
// check separate from the emulator's: "20 60" when the request is only recorded.
TEST_P(ResizeRequestTest, IsRecordedAndHonouredWhenAsked) {
  const ResizeRequestCase& c = GetParam();
  Terminal t(Options().Size(60, 20).HonourResizeRequests(c.honour));
  t.Start(Sh(std::string("printf '\\033[") + c.request + "tREADY'; read x; stty size"));
  ASSERT_TRUE(t.Appears("READY"));
  t.Key(VTERM_KEY_ENTER);
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.ResizeRequests(), (std::vector<std::pair<int, int>>{c.recorded}));
  EXPECT_EQ(t.Size(), c.size);
  EXPECT_TRUE(t.Contains(std::to_string(c.size.second) + " " + std::to_string(c.size.first))) << t.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeRequestTest, ::testing::ValuesIn(kResizeRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalTest, EnvironmentAndFolder) {
  ScratchDir dir;
  Terminal t(Options().Term("xterm-mono").Env("FOO=bar").Env("HOME").Cwd(dir.Path()));
  // ${HOME-unset} gives "unset" only when HOME is missing, not when it is empty, so it proves the
  // removal.
  t.Start(Sh(R"sh(printf '%s|%s|%s|%s|%s|%s' "$TERM" "$LANG" "$LC_ALL" "$FOO" "${HOME-unset}" "$(pwd)")sh"));
  EXPECT_EQ(t.WaitExit(), 0);
  // Contains looks within one row, and the text before the folder takes 37 of the 80 columns, so
  // the path must fit in the other 43.
  EXPECT_TRUE(t.Contains("xterm-mono|C.UTF-8|C.UTF-8|bar|unset|" + dir.Path())) << t.Dump();
}

TEST(TerminalTest, WaitingWatchesOutputAndMore) {
  ScratchDir dir;
  Terminal t(Options().Cwd(dir.Path()));
  // The endless loop writes only to row 5, which leaves "hello" in row 1 intact for the checks.
  t.Start(Sh("printf hello; sleep 0.2; : > made; while :; do printf '\\033[5;1Hx'; done"));
  EXPECT_TRUE(t.WaitFor([&] { return dir.Exists("made"); }));  // no output needed to notice
  EXPECT_TRUE(t.Contains("hello"));
  EXPECT_FALSE(t.WaitForQuiet(300ms, 1s));  // output never stops
  EXPECT_FALSE(t.WaitForText("never", 50ms));
  EXPECT_FALSE(t.Appears("never", 50ms));
  t.Signal(SIGKILL);
  EXPECT_EQ(t.WaitExit(), 128 + SIGKILL);
  // With the program dead and its output read in, this need not wait out the quiet time.
  EXPECT_TRUE(t.WaitForQuiet());  // at once: nothing more can come
}

TEST(TerminalTest, SondrixRunsFromAScratchCopy) {
  std::string bin = QuickSondrixBinary();
  ScratchDir dir;
  Terminal t = StartSondrix(dir);
  EXPECT_GT(t.Pid(), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.File("sondrix")), std::filesystem::file_size(bin));
  EXPECT_EQ(access(dir.File("sondrix").c_str(), X_OK), 0);

  unsetenv("SONDRIX_BIN");
  EXPECT_THROW(
      {
        try {
          SondrixBinary();
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string(e.what()).find("SONDRIX_BIN is not set"), std::string::npos);
          throw;
        }
      },
      std::runtime_error);
  setenv("SONDRIX_BIN", bin.c_str(), 1);
}

// The test build answers after it has acted on every key sent: what a key
// does is on the screen when WaitForQuiet returns, with no wait for it, and
// none of the marks reach the screen or Output().
TEST(TerminalTest, TheTestBuildIsWaitedForAndItsMarksStayUnseen) {
  ScratchDir dir;
  Terminal t = StartSondrix(dir);
  ASSERT_TRUE(t.Appears("Press any key to continue."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char(' ');
  ASSERT_TRUE(t.WaitForQuiet());
  EXPECT_TRUE(t.Contains("Quit program")) << t.Dump();
  for (const char* help : {"Delete a record from the database.", "Update a record in the database."}) {
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitForQuiet());
    EXPECT_EQ(t.Text(1, 25, 40).substr(0, std::string(help).size()), help) << t.Dump();
  }
  EXPECT_EQ(t.Output().find(settle::kMarkStart), std::string::npos);
  t.Char('Q');
  EXPECT_EQ(t.WaitExit(), 0);
}

// A message held in a pause is seen as it stood at the pause's mark, however
// soon the next screen follows it, and the program counts as quiet there.
TEST(TerminalTest, AMessageInAPauseIsSeenAtItsMark) {
  ScratchDir dir;
  Terminal t = StartSondrix(dir);
  ASSERT_TRUE(t.Appears("Press any key to continue."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char(' ');
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char('U');
  ASSERT_TRUE(t.Appears("Name of Artist"));
  t.Type("nobody");
  t.Key(FKey(2));
  ASSERT_TRUE(t.Appears("NO MATCH FOUND"));
  EXPECT_TRUE(t.WaitForQuiet());
  EXPECT_TRUE(t.Contains("NO MATCH FOUND")) << t.Dump();
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("NO MATCH FOUND"); }));
  ASSERT_TRUE(t.WaitForQuiet());
  EXPECT_TRUE(t.Contains("Quit program")) << t.Dump();
  t.Char('Q');
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST(ColourTest, PcAndAnsiOrders) {
  // The two orders swap bits 0 and 2 and keep bit 3: ANSI 3 (011) is PC 6 (110), and ANSI 11 is PC
  // 14. One table serves both directions, which also shows that the functions undo each other.
  const int pc_of_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int ansi = 0; ansi < 16; ++ansi) {
    EXPECT_EQ(PcColour(ansi), pc_of_ansi[ansi]) << ansi;
    EXPECT_EQ(AnsiColour(pc_of_ansi[ansi]), ansi) << ansi;
  }
  EXPECT_EQ(PcColour(-1), -1);
  EXPECT_EQ(PcColour(16), -1);
  Cell c;
  EXPECT_EQ(DosAttr(c), 0x07);  // default colours
  c.fg = 11;                    // bright yellow
  c.bg = 4;                     // blue
  EXPECT_EQ(DosAttr(c), 0x1E);
  c.fg = 3;  // yellow + bold, as on an 8-colour terminal
  c.bold = true;
  // ANSI 3 is PC 6, and bold adds 8, giving the same 14 as bright yellow above.
  EXPECT_EQ(DosAttr(c), 0x1E);
  c.blink = true;
  // Blink sets bit 7 on top of the blue background: 0x1E + 0x80 = 0x9E.
  EXPECT_EQ(DosAttr(c), 0x9E);
}

}  // namespace
}  // namespace testsupport
