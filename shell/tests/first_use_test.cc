// Faults a new user meets on a first try of the whole program, each shown
// in a real terminal as the user met it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/tests/program_steps.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::Options;
using testsupport::ScratchDir;
using testsupport::Terminal;
using namespace programsteps;

constexpr char kInUse[] = "The database is in use by another copy of Sondrix.";
constexpr char kAccessDenied[] = "Access denied: this user may not change the database files or their folder.";

// Another copy of the program in the same folder, under its own name (the
// first copy's file is busy while it runs).
Terminal StartSecondCopy(const ScratchDir& dir, const std::string& name = "sondrix-b") {
  const std::string copy = dir.CopyIn(testsupport::SondrixBinary(), name);
  Terminal t(Options().Cwd(dir.Path()));
  t.Start({copy});
  return t;
}

// The menu item of that letter, until its screen shows `shows`.
void Open(Terminal& t, char letter, std::string_view shows) {
  t.Char(static_cast<char32_t>(letter));
  ASSERT_TRUE(t.Appears(shows));
  ASSERT_TRUE(t.WaitForQuiet());
}

// F2 and Ok in the confirmation.
void Confirm(Terminal& t) {
  t.Key(testsupport::FKey(2));
  ASSERT_TRUE(t.Appears("finished editing."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Key(VTERM_KEY_ENTER);
}

// Waits until the screen that showed `screen` has gone and the menu is back.
void BackAtMenu(Terminal& t, std::string_view screen) {
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains(screen) && t.Contains("Quit program"); })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
}

constexpr char kNameScreen[] = "Please enter the filename";
constexpr char kSetupScreen[] = "Does your printer support";

// "Filename of database" with `name` typed over the name, accepted and
// confirmed; the menu may not be back yet.
void TypeDatabaseName(Terminal& t, std::string_view name) {
  Open(t, 'F', kNameScreen);
  t.Type(name);
  Confirm(t);
}

// Makes the database in `dir` with the program itself.
void MakeDatabase(const ScratchDir& dir) {
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  Quit(t);
}

// A folder the user may not write, empty or holding a database of files
// the user may not write, is told as a refusal, not as a lock violation.
TEST(FirstUseTest, AFolderTheUserMayNotWriteIsToldAsAccessDenied) {
  struct Case {
    const char* what;
    bool database;
    std::vector<std::string> lines;
  };
  // clang-format off
  const Case cases[] = {
      {"an empty folder", false,
       {"Unable to find files", "Creating new data and index files", "Unable to create file", kAccessDenied}},
      {"a database", true, {kAccessDenied}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.database) {
      MakeDatabase(dir);
    } else {
      dir.CopyIn(testsupport::SondrixBinary(), "sondrix");
    }
    const std::vector<std::string> before = dir.List();
    for (const std::string& name : before) ASSERT_EQ(::chmod(dir.File(name).c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    Terminal t = StartAsUnprivilegedUser(dir);
    PassTitleScreen(t);
    const auto code = t.WaitExit();
    ASSERT_TRUE(code.has_value()) << t.Dump();
    EXPECT_EQ(*code, 0);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(t.Text(1, static_cast<int>(i) + 1, static_cast<int>(c.lines[i].size())), c.lines[i]) << t.Dump();
    }
    EXPECT_FALSE(t.Contains("lock violation"));
    EXPECT_EQ(dir.List(), before);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
  }
}

// A second copy on the database of a running one says so and changes
// nothing; once the first has ended, it opens the database with every tape.
TEST(FirstUseTest, ASecondCopyOnTheSameDatabaseSaysItIsInUseAndChangesNothing) {
  ScratchDir dir;
  Terminal a = testsupport::StartSondrix(dir);
  StartAtMenu(a);
  AddTape(a, "Alpha One");
  const std::string data = dir.Read("SONDRIX.DAT"), index = dir.Read("SONDRIX.IX");

  Terminal b = StartSecondCopy(dir);
  PassTitleScreen(b);
  const auto code = b.WaitExit();
  ASSERT_TRUE(code.has_value()) << b.Dump();
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(b.Text(1, 1, static_cast<int>(std::string_view(kInUse).size())), kInUse) << b.Dump();
  EXPECT_EQ(dir.Read("SONDRIX.DAT"), data);
  EXPECT_EQ(dir.Read("SONDRIX.IX"), index);

  AddTape(a, "Alpha Three");
  Quit(a);
  EXPECT_EQ(StoredArtists(dir), (std::vector<std::string>{"Alpha One", "Alpha Three"}));

  Terminal again = StartSecondCopy(dir, "sondrix-c");
  StartAtMenu(again);
  AddTape(again, "Beta Two");
  Quit(again);
  EXPECT_EQ(StoredArtists(dir), (std::vector<std::string>{"Alpha One", "Alpha Three", "Beta Two"}));
}

// From the database name screen, a database another copy holds is refused
// with the same words, and the copy goes on with the database it had.
TEST(FirstUseTest, TheNameOfADatabaseInUseKeepsTheDatabaseOpen) {
  ScratchDir dir;
  Terminal b = testsupport::StartSondrix(dir);
  StartAtMenu(b);
  TypeDatabaseName(b, "TAPES");
  BackAtMenu(b, kNameScreen);

  Terminal a = StartSecondCopy(dir);
  StartAtMenu(a);
  TypeDatabaseName(b, "SONDRIX");
  ASSERT_TRUE(b.WaitFor([&] { return b.Output().find(kInUse) != std::string::npos; })) << b.Dump();
  BackAtMenu(b, kInUse);
  EXPECT_TRUE(b.Running());
  AddTape(b, "Kept Open");
  Quit(b);
  EXPECT_EQ(dir.Read("TAPES.DAT").size(), 2u * 2439u);
  Quit(a);
  EXPECT_EQ(dir.Read("SONDRIX.DAT").size(), 2439u);
}

// The first character typed into a field the cursor has just entered
// replaces what the field holds; a cursor or editing key first edits it in
// place, and the typing then goes where the cursor is.
TEST(FirstUseTest, TypingIntoAFilledFieldReplacesItsValue) {
  ScratchDir dir;
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  Open(t, 'A', "CASSETTE TAPE DATABASE");
  t.Type("Summer 1989");  // over today's date
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(21, 8, 18) == "Summer 1989       "; })) << t.Dump();
  const auto back_to_the_date = [&] {
    t.Key(VTERM_KEY_ENTER);
    t.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  };
  back_to_the_date();
  t.Key(VTERM_KEY_END);
  t.Type("!");
  back_to_the_date();
  t.Key(VTERM_KEY_DEL);
  t.Type("x");
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(21, 8, 18) == "xummer 1989!      "; })) << t.Dump();
  for (int i = 0; i < 3; ++i) t.Key(VTERM_KEY_ENTER);
  t.Type("Artist");
  Confirm(t);
  BackAtMenu(t, "CASSETTE TAPE DATABASE");

  // A name typed over the database name is that name, not the old one
  // with the typing in front: here a folder that does not exist, so the
  // database stays as it was.
  const std::vector<std::string> files = dir.List();
  TypeDatabaseName(t, "no/x");
  ASSERT_TRUE(t.WaitFor([&] { return t.Output().find("Invalid path specified") != std::string::npos; })) << t.Dump();
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("Invalid path specified") && t.Contains("Quit program"); }));
  Quit(t);
  EXPECT_EQ(dir.List(), files);
  EXPECT_EQ(StoredTexts(dir, kDateAt), (std::vector<std::string>{"xummer 1989!"}));
}

// F3, F4 and F5 act on the configuration screens from the first one a
// run opens, not only once the tape form has been opened.
TEST(FirstUseTest, TheEditingKeysWorkOnTheFirstConfigurationScreen) {
  ScratchDir dir;
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  const std::string program = dir.Read("sondrix");
  Open(t, 'C', kSetupScreen);
  t.Key(VTERM_KEY_ENTER);
  t.Key(VTERM_KEY_ENTER);  // "Start compressed print", "015"
  t.Key(testsupport::FKey(5));
  t.Key(VTERM_KEY_ENTER);  // "Stop compressed print", "018"
  t.Key(VTERM_KEY_RIGHT);
  t.Key(testsupport::FKey(3));
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(30, 12, 3) == "   " && t.Text(30, 13, 3) == "0  "; })) << t.Dump();
  t.Key(testsupport::FKey(4));
  BackAtMenu(t, kSetupScreen);
  Quit(t);
  EXPECT_EQ(dir.Read("sondrix"), program) << "leaving with F4 saved the settings";
}

// The database name finds its files whatever the case it is typed in, and
// a new database's files are named in upper case.
TEST(FirstUseTest, TheDatabaseNameIsNotCaseSensitive) {
  ScratchDir dir;
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  AddTape(t, "Alpha One");
  const auto switch_to = [&](std::string_view name) {
    TypeDatabaseName(t, name);
    BackAtMenu(t, kNameScreen);
  };
  switch_to("tapes");
  EXPECT_TRUE(dir.Exists("TAPES.DAT"));
  EXPECT_TRUE(dir.Exists("TAPES.IX"));
  const std::size_t out_before = t.Output().size();
  switch_to("sondrix");
  EXPECT_EQ(t.Output().find("Unable to find files", out_before), std::string::npos);
  // The tape is there to browse: the database of the old files is open.
  Open(t, 'B', "Sondrix Browser");
  EXPECT_TRUE(t.Appears("Alpha One"));
  t.Key(VTERM_KEY_ESCAPE);
  BackAtMenu(t, "Sondrix Browser");
  Quit(t);
  for (const std::string& name : dir.List()) {
    if (name == "sondrix") continue;
    EXPECT_EQ(name.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
  }
  EXPECT_EQ(StoredArtists(dir), (std::vector<std::string>{"Alpha One"}));
}

// Every inner cell of the port pick list is in the list window's colours:
// the chosen item highlighted, the other items and any row below them in
// the text colour, none in the terminal's own.
TEST(FirstUseTest, ThePortPickListHasNoBlackBar) {
  ScratchDir dir;
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  Open(t, 'C', kSetupScreen);
  t.Key(VTERM_KEY_ENTER);
  t.Char(' ');  // opens the list on "LPT1"
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(55, 5, 6) == " LPT1 "; })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
  // The list's inner rows are those between its frame's sides.
  int rows = 0;
  for (int row = 5; row <= 25 && t.At(54, row).text == "\u2502"; ++row) {
    ++rows;
    for (int col = 55; col <= 60; ++col) {
      EXPECT_EQ(t.AttrAt(col, row), row == 5 ? 0x1F : 0x30) << col << "," << row << "\n" << t.DumpAttrs();
    }
  }
  EXPECT_GE(rows, 6) << t.Dump();
  t.Key(VTERM_KEY_ESCAPE);
  t.Key(VTERM_KEY_ESCAPE);
  BackAtMenu(t, kSetupScreen);
  Quit(t);
}

// A terminal curses cannot drive is refused before anything is drawn: the
// reason on standard error, nothing on the terminal, exit code 1, and the
// folder untouched.
TEST(FirstUseTest, ATerminalThatCannotBeUsedIsRefusedOnStandardError) {
  struct Case {
    const char* term;
    const char* line;
  };
  const Case cases[] = {
      {"dumb", "Sondrix cannot use this terminal: it cannot move the cursor.\n"},
      {"no-such-terminal", "Sondrix cannot use this terminal: its type is not known to terminfo.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ScratchDir dir;
    dir.CopyIn(testsupport::SondrixBinary(), "sondrix");
    Terminal t(Options().Term(c.term).Cwd(dir.Path()));
    t.Start({"/bin/sh", "-c", "exec ./sondrix 2>errors"});
    const auto code = t.WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(t.Output(), "");
    EXPECT_EQ(dir.Read("errors"), c.line);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"errors", "sondrix"}));
  }
}

}  // namespace
