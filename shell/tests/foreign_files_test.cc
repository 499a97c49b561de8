// Files in the database's folder that the program did not leave as they
// are: a save file of its own name, an index file the user may not write,
// and an index file that is damaged. None costs a tape or locks the user
// out, and each is told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/tests/program_steps.h"
#include "tapedb/tapedb.h"
#include "tests/support/tape_database.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::ScratchDir;
using testsupport::Terminal;
using namespace programsteps;

const std::vector<std::string> kArtists = {"Alpha One", "Beta Two"};

// The files of a database of two tapes, made and closed by the program
// itself once for all the tests.
const std::map<std::string, std::string>& DatabaseFiles() {
  static const auto* files = [] {
    auto* made = new std::map<std::string, std::string>;
    ScratchDir dir;
    Terminal t = testsupport::StartSondrix(dir);
    StartAtMenu(t);
    for (const std::string& artist : kArtists) AddTape(t, artist);
    Quit(t);
    for (const std::string& name : dir.List()) {
      if (name != "sondrix") (*made)[name] = dir.Read(name);
    }
    return made;
  }();
  return *files;
}

void MakeDatabase(const ScratchDir& dir) {
  for (const auto& [name, bytes] : DatabaseFiles()) dir.Write(name, bytes);
}

// The letters of a text, without the blanks the terminal may have been
// spared or the control sequences between them.
std::string Letters(std::string_view text) {
  std::string letters;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\033') {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        for (i += 2; i < text.size() && (text[i] < 0x40 || text[i] > 0x7E); ++i) {
        }
      } else {
        ++i;
      }
    } else if (text[i] != ' ' && text[i] != '\r' && text[i] != '\n') {
      letters += text[i];
    }
  }
  return letters;
}

// A notice stands a moment before the menu clears it: it is looked for in
// what the program wrote.
bool Wrote(Terminal& t, const std::string& text) {
  return t.WaitFor([&] { return Letters(t.Output()).find(Letters(text)) != std::string::npos; });
}

std::string Bytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

TEST(ForeignFilesTest, AStraySaveFileIsToldAndTheDatabaseGoesOnAsItIs) {
  ScratchDir dir;
  MakeDatabase(dir);
  const std::string stray = Bytes(100, 7);
  dir.Write("SONDRIX.SAV", stray);
  Terminal t = testsupport::StartSondrix(dir);
  PassTitleScreen(t);
  ASSERT_TRUE(Wrote(t, "SONDRIX.SAV was found beside the database, but no rebuild of it was under way.")) << t.Dump();
  ASSERT_TRUE(Wrote(t, "It was left as it is: move it away before rebuilding the database."));
  ASSERT_TRUE(t.Appears("Quit program"));
  ASSERT_TRUE(t.WaitForQuiet());
  // The menu's rebuild takes nothing and says so, in a notice that stands
  // until a key is pressed, its lines whole between words.
  t.Char('R');
  ASSERT_TRUE(t.WaitFor([&] { return t.Contains("Ok") && t.Contains("The database was not rebuilt."); })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
  EXPECT_TRUE(t.Contains(" Rebuild Utility "));
  EXPECT_TRUE(t.Contains("SONDRIX.SAV was found beside the database, but no rebuild")) << t.Dump();
  EXPECT_TRUE(t.Contains("of it was under way."));
  EXPECT_TRUE(t.Contains("It was left as it is: move it away before rebuilding the"));
  t.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains(" Rebuild Utility ") && t.Contains("Quit program"); }));
  ASSERT_TRUE(t.WaitForQuiet());
  // The menu stands alone: nothing is left above or below its window.
  for (int row : {1, 2, 3, 4, 5, 6, 7, 19, 20, 21, 22, 23, 24}) {
    EXPECT_EQ(t.Row(row), std::string(80, ' ')) << "row " << row << "\n" << t.Dump();
  }
  Quit(t);
  EXPECT_EQ(StoredArtists(dir), kArtists);
  EXPECT_EQ(dir.Read("SONDRIX.SAV"), stray);
}

// A data file that is a symbolic link to the real one elsewhere: the
// menu's rebuild would put a file of its own in the link's place and leave
// the real one set aside, marked. It is refused and says why; the real
// file stays as it was, closed, and the link stays.
TEST(ForeignFilesTest, ADataFileThatIsASymbolicLinkIsNotRebuilt) {
  ScratchDir dir;
  MakeDatabase(dir);
  std::filesystem::create_directory(dir.File("real"));
  std::filesystem::rename(dir.File("SONDRIX.DAT"), dir.File("real/SONDRIX.DAT"));
  std::filesystem::create_symlink("real/SONDRIX.DAT", dir.File("SONDRIX.DAT"));
  const std::string data = dir.Read("real/SONDRIX.DAT");
  Terminal t = testsupport::StartSondrix(dir);
  StartAtMenu(t);
  t.Char('R');
  ASSERT_TRUE(t.WaitFor([&] { return t.Contains("Ok") && t.Contains("The database was not rebuilt."); })) << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
  EXPECT_TRUE(t.Contains("SONDRIX.DAT is a symbolic link: the files of a database")) << t.Dump();
  EXPECT_TRUE(t.Contains("must not be symbolic links."));
  t.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains(" Rebuild Utility ") && t.Contains("Quit program"); }));
  ASSERT_TRUE(t.WaitForQuiet());
  Quit(t);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("SONDRIX.DAT")));
  EXPECT_EQ(dir.Read("real/SONDRIX.DAT"), data);
  EXPECT_EQ(StoredArtists(dir), kArtists);
}

// The index file only may not be written: the open is refused as what it
// is, and nothing in the folder is renamed, erased or rebuilt.
TEST(ForeignFilesTest, AnIndexFileTheUserMayNotWriteIsToldAndNothingChanges) {
  ScratchDir dir;
  MakeDatabase(dir);
  dir.CopyIn(testsupport::SondrixBinary(), "sondrix");
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  for (const std::string& name : dir.List()) ASSERT_EQ(::chmod(dir.File(name).c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.File("SONDRIX.IX").c_str(), 0444), 0);
  const std::vector<std::string> files = dir.List();
  const std::string data = dir.Read("SONDRIX.DAT"), index = dir.Read("SONDRIX.IX");
  Terminal t = StartAsUnprivilegedUser(dir);
  PassTitleScreen(t);
  const auto code = t.WaitExit();
  ASSERT_TRUE(code.has_value()) << t.Dump();
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(t.Contains("Access denied: this user may not change the database files or their folder.")) << t.Dump();
  EXPECT_FALSE(t.Contains("lock violation"));
  EXPECT_EQ(dir.List(), files);
  EXPECT_EQ(dir.Read("SONDRIX.DAT"), data);
  EXPECT_EQ(dir.Read("SONDRIX.IX"), index);
}

// A zeroed, random or cut index file beside an intact data file: the start
// makes the index again from the records, says so, and every tape is there.
TEST(ForeignFilesTest, ADamagedIndexFileIsMadeAgainFromTheDataFile) {
  struct Case {
    const char* what;
    std::string index;
    const char* told;
  };
  const std::string index = DatabaseFiles().at("SONDRIX.IX");
  const Case cases[] = {
      {"zeroed", std::string(index.size(), '\0'), "The database was made again from its data file."},
      {"random", Bytes(index.size(), 3), "The database was made again from its data file."},
      // The second index's header is cut: too short to be an index file.
      {"cut short", index.substr(0, 3980), "Index file not properly closed last session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    MakeDatabase(dir);
    dir.Write("SONDRIX.IX", c.index);
    Terminal t = testsupport::StartSondrix(dir);
    PassTitleScreen(t);
    ASSERT_TRUE(Wrote(t, c.told)) << t.Dump();
    ASSERT_TRUE(t.Appears("Quit program"));
    ASSERT_TRUE(t.WaitForQuiet());
    t.Char('B');
    ASSERT_TRUE(t.Appears("Sondrix Browser"));
    for (const std::string& artist : kArtists) EXPECT_TRUE(t.Appears(artist)) << artist;
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("Sondrix Browser") && t.Contains("Quit program"); }));
    ASSERT_TRUE(t.WaitForQuiet());
    Quit(t);
    EXPECT_FALSE(dir.Exists("SONDRIX.OIX"));
    EXPECT_EQ(StoredArtists(dir), kArtists);
  }
}

// "Filename of database" with `name` typed, accepted and confirmed.
void NameTheDatabase(Terminal& t, std::string_view name) {
  t.Char('F');
  ASSERT_TRUE(t.Appears("Please enter the filename"));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char('y', VTERM_MOD_CTRL);
  t.Type(name);
  t.Key(testsupport::FKey(2));
  ASSERT_TRUE(t.Appears("finished editing."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("Please enter the filename") && t.Contains("Quit program"); }));
  ASSERT_TRUE(t.WaitForQuiet());
}

// The notices of the open at start-up stand a moment over the screen: each
// starts at column 1 of a row of its own, whole, and names a file as the
// folder names it, whatever the case the database name was typed in.
TEST(ForeignFilesTest, StartUpNoticesStartAtColumnOneOfACleanRow) {
  struct Case {
    const char* what;
    const char* file;
    const char* told;
  };
  const Case cases[] = {
      {"stray save file", "TAPES.SAV", "TAPES.SAV was found beside the database, but no rebuild of it was under way."},
      {"index cut short", "TAPES.IX", "Index file not properly closed last session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    {
      Terminal first = testsupport::StartSondrix(dir);
      StartAtMenu(first);
      NameTheDatabase(first, "tapes");  // made as TAPES.DAT, TAPES.IX ...
      Quit(first);
    }
    // The second index's header is cut: too short to be an index file.
    dir.Write(c.file, dir.Exists(c.file) ? dir.Read(c.file).substr(0, 3980) : Bytes(100, 7));
    // The same copy again: its settings block holds the name.
    Terminal t(testsupport::Options().Cwd(dir.Path()));
    t.Start({dir.File("sondrix")});
    PassTitleScreen(t);
    const std::string row = c.told + std::string(80 - std::string_view(c.told).size(), ' ');
    EXPECT_TRUE(t.WaitFor([&] {
      const auto at = t.Find(c.told);
      return at && at->first == 1 && t.Row(at->second) == row;
    })) << t.Dump();
    ASSERT_TRUE(t.Appears("Quit program"));
    ASSERT_TRUE(t.WaitForQuiet());
    Quit(t);
  }
}

// An import killed after two of its tapes: the start takes them out again
// and says so in one whole line, from column 1 of a row of its own.
TEST(ForeignFilesTest, ACutShortImportIsToldInLinesThatFitTheScreen) {
  ScratchDir dir;
  tapedb::TapeRecord kept;
  tapedb::MakeBlankTape(kept);
  kept.Artist.Set("Kept");
  testsupport::MakeTapeDatabase(dir, {kept});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The import's process, which ends as a kill ends it: nothing closed.
    if (chdir(dir.Path().c_str()) != 0) _exit(2);
    if (!tapedb::TryOpenTapeDatabase("SONDRIX") || !tapedb::BeginTapeImport(2)) _exit(3);
    for (const char* artist : {"Imported One", "Imported Two"}) {
      tapedb::TapeRecord tape;
      tapedb::MakeBlankTape(tape);
      tape.Artist.Set(artist);
      if (!tapedb::AddTape(tape)) _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(dir.Exists("SONDRIX.IMP"));
  Terminal t = testsupport::StartSondrix(dir);
  PassTitleScreen(t);
  const std::string told = "An import into the database was cut short: the 2 tapes were taken out.";
  EXPECT_TRUE(t.WaitFor([&] {
    const auto at = t.Find(told);
    return at && at->first == 1 && t.Row(at->second) == told + std::string(80 - told.size(), ' ');
  })) << t.Dump();
  ASSERT_TRUE(t.Appears("Quit program"));
  ASSERT_TRUE(t.WaitForQuiet());
  Quit(t);
  EXPECT_FALSE(dir.Exists("SONDRIX.IMP"));
}

}  // namespace
