// A rebuild keeps the user's settings: sondrix-carry-settings copies the
// settings block of the old program file into the new one, as tools/run
// does after a build replaced the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/terminal.h"

namespace config {
namespace {

using testsupport::Options;
using testsupport::ScratchDir;
using testsupport::Terminal;

int Carry(const std::string& from, const std::string& to) {
  const std::string command = std::string("'") + CARRY_SETTINGS + "' '" + from + "' '" + to + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Terminal StartAtMenu(const ScratchDir& dir, const std::string& program) {
  Terminal t(Options().Cwd(dir.Path()));
  t.Start({dir.File(program)});
  EXPECT_TRUE(t.Appears("Press any key to continue."));
  EXPECT_TRUE(t.WaitForQuiet());
  t.Char(' ');
  EXPECT_TRUE(t.Appears("Quit program"));
  EXPECT_TRUE(t.WaitForQuiet());
  return t;
}

void Quit(Terminal& t) {
  t.Char('Q');
  EXPECT_EQ(t.WaitExit(), 0) << t.Dump();
}

// How many bytes differ.
std::size_t Differing(const std::string& a, const std::string& b) {
  std::size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

TEST(CarrySettingsTest, TheRebuiltProgramStartsOnTheDatabaseTheOldOneNamed) {
  ScratchDir dir;
  dir.CopyIn(testsupport::SondrixBinary(), "old");
  {
    Terminal t = StartAtMenu(dir, "old");
    t.Char('F');
    ASSERT_TRUE(t.Appears("Please enter the filename"));
    ASSERT_TRUE(t.WaitForQuiet());
    t.Type("TAPES");
    t.Key(testsupport::FKey(2));
    ASSERT_TRUE(t.Appears("finished editing."));
    ASSERT_TRUE(t.WaitForQuiet());
    t.Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("finished editing.") && t.Contains("Quit program"); }));
    ASSERT_TRUE(t.WaitForQuiet());
    Quit(t);
  }
  ASSERT_TRUE(dir.Exists("TAPES.DAT"));
  dir.CopyIn(testsupport::SondrixBinary(), "sondrix");
  const std::string fresh = dir.Read("sondrix");

  EXPECT_EQ(Carry(dir.File("old"), dir.File("sondrix")), 0);
  const std::string carried = dir.Read("sondrix");
  EXPECT_GT(Differing(fresh, carried), 0u);
  EXPECT_LE(Differing(fresh, carried), 170u) << "more than the settings block changed";

  Terminal t = StartAtMenu(dir, "sondrix");
  EXPECT_FALSE(t.Contains("Unable to find files"));
  t.Char('F');
  ASSERT_TRUE(t.Appears("Please enter the filename"));
  EXPECT_TRUE(t.WaitFor([&] { return t.Text(38, 11, 8) == "TAPES   "; })) << t.Dump();
  t.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("Please enter the filename"); }));
  Quit(t);
}

TEST(CarrySettingsTest, AFileWithoutTheBlockChangesNothing) {
  ScratchDir dir;
  dir.Write("not-a-program", "just text");
  const std::string program = dir.CopyIn(testsupport::SondrixBinary(), "sondrix");
  const std::string before = dir.Read("sondrix");
  EXPECT_EQ(Carry(dir.File("not-a-program"), program), 1);
  EXPECT_EQ(Carry(program, dir.File("not-a-program")), 1);
  EXPECT_EQ(dir.Read("sondrix"), before);
  EXPECT_EQ(dir.Read("not-a-program"), "just text");
}

}  // namespace
}  // namespace config
