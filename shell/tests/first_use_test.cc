// Faults a new user meets on a first try of the whole program, each shown
// in a real terminal as the user met it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/terminal.h"

namespace {

using testsupport::Options;
using testsupport::ScratchDir;
using testsupport::Terminal;

constexpr char kAccessDenied[] =
    "Access denied: this user may not change the database files or their folder.";

// The copy of the program in `dir`, started there as a user without
// privileges (root may write anywhere), so that the folder's and the
// files' permission bits decide.
Terminal StartAsUnprivilegedUser(const ScratchDir& dir) {
  const std::string copy = dir.File("sondrix");
  Terminal t(Options().Cwd(dir.Path()));
  if (geteuid() == 0) {
    t.Start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy});
  } else {
    t.Start({copy});
  }
  return t;
}

void PassTitleScreen(Terminal& t) {
  ASSERT_TRUE(t.Appears("Press any key to continue."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char(' ');
}

void StartAtMenu(Terminal& t) {
  PassTitleScreen(t);
  ASSERT_TRUE(t.Appears("Quit program"));
  ASSERT_TRUE(t.WaitForQuiet());
}

void Quit(Terminal& t) {
  t.Char('Q');
  const auto code = t.WaitExit();
  ASSERT_TRUE(code.has_value()) << t.Dump();
  EXPECT_EQ(*code, 0);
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
  const Case cases[] = {
      {"an empty folder", false,
       {"Unable to find files", "Creating new data and index files", "Unable to create file", kAccessDenied}},
      {"a database", true, {kAccessDenied}},
  };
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

}  // namespace
