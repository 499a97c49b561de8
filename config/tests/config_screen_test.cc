// The printer setup screen and the database name screen as a user meets
// them: the whole program, a copy of it in a scratch folder, in an 80 x 25
// terminal emulator. What they save is read back from the copy's bytes.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "tapedb/tape_record.h"
#include "tapedb/tapedb.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace config {
namespace {

using testsupport::FKey;
using testsupport::Options;
using testsupport::ScratchDir;
using testsupport::Terminal;

constexpr std::string_view kProgram = "sondrix";

std::string BlockBytes(const SettingsBlock& block) {
  return std::string(reinterpret_cast<const char*>(&block), PrinterSetupSize);
}

int CodePoints(std::string_view utf8) {
  int n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Counts the times the program file is replaced: a save writes a copy and
// renames it over the program. (The copy's creation is watched too: inotify
// merges a rename with an unread identical one before it.)
class SaveCounter {
 public:
  explicit SaveCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE);
  }
  ~SaveCounter() {
    if (fd_ >= 0) close(fd_);
  }
  SaveCounter(const SaveCounter&) = delete;
  SaveCounter& operator=(const SaveCounter&) = delete;

  // Saves since the last call.
  int Saves() {
    int saves = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return saves;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_MOVED_TO) && event->len > 0 && std::string_view(event->name) == kProgram) ++saves;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

// The tables of steps below drive the fixture from outside: it is public.
class ConfigScreenTest : public ::testing::Test {
 public:
  void SetUp() override {
    session_.Install();
    original_ = ProgramFile();
    const std::string defaults = BlockBytes(NewProgramFileSettings);
    block_at_ = original_.find(defaults);
    ASSERT_NE(block_at_, std::string::npos) << "the settings block is not in the program file";
    ASSERT_EQ(original_.find(defaults, block_at_ + 1), std::string::npos) << "the settings block is not unique";
  }

  Terminal& T() { return *term_; }

  // Starts the copy in the scratch folder (again, after a run ended) and
  // waits for the main menu.
  void StartAtMenu(Options options = {}) { ASSERT_TRUE(session_.StartAtMenu(std::move(options))); }

  void Open(char letter, std::string_view shows) {
    T().Char(static_cast<char32_t>(letter));
    ASSERT_TRUE(T().Appears(shows));
    ASSERT_TRUE(T().WaitForQuiet());
  }
  void OpenPrinterSetup() { Open('C', "Does your printer support"); }
  void OpenDatabaseName() { Open('F', "Please enter the filename"); }

  // Keys go to the program in order; nothing waits for the screen until a
  // test looks at it.
  void Press(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { T().Key(key, mod); }
  void Type(std::string_view text) { T().Type(text); }
  // Waits until a text shows at a cell.
  ::testing::AssertionResult Shows(int col, int row, std::string_view text) {
    const int width = CodePoints(text);
    if (T().WaitFor([&] { return T().Text(col, row, width) == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" at " << col << "," << row << "\n" << T().Dump();
  }
  // Clears the field with the cursor and types a new value.
  void Retype(std::string_view text) {
    T().Char('y', VTERM_MOD_CTRL);
    Type(text);
  }

  // F2 and Ok in the confirmation, back at the menu.
  void Accept() {
    T().Key(FKey(2));
    ASSERT_TRUE(T().Appears(" Confirmation "));
    ASSERT_TRUE(T().WaitForQuiet());
    T().Key(VTERM_KEY_ENTER);
    BackAtMenu();
  }
  void BackAtMenu() {
    ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("Accept  <Esc>Quit"); })) << T().Dump();
    ASSERT_TRUE(T().Appears("Quit program"));
  }

  // Nothing is left beside the menu window (columns 26-54, rows 8-18) and
  // the help line: messages written while a screen's change took effect
  // have been taken away again.
  ::testing::AssertionResult MenuStandsAlone() {
    const auto alone = [&] {
      for (int row = 1; row <= 24; ++row) {
        for (int col = 1; col <= 80; ++col) {
          const bool menu = col >= 26 && col <= 54 && row >= 8 && row <= 18;
          if (!menu && !T().At(col, row).Blank()) return false;
        }
      }
      return true;
    };
    if (T().WaitFor(alone)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "something beside the menu\n" << T().Dump();
  }

  void QuitProgram() { ASSERT_TRUE(session_.Quit()); }

  // Read whole: the program file is large.
  // A database of this name in the scratch folder, holding one tape, closed.
  void MakeDatabaseWithTape(std::string_view name, std::string_view artist) {
    struct InFolder {
      std::filesystem::path previous = std::filesystem::current_path();
      explicit InFolder(const std::string& dir) { std::filesystem::current_path(dir); }
      ~InFolder() { std::filesystem::current_path(previous); }
    } in_folder(dir_.Path());
    tapedb::InitTapeCache();
    tapedb::TapeRecord tape;
    tapedb::MakeBlankTape(tape);
    tape.Artist.Set(artist);
    ASSERT_TRUE(tapedb::CreateTapeFiles(name));
    ASSERT_TRUE(tapedb::AddTape(tape));
    ASSERT_TRUE(tapedb::CloseTapeDatabase());
  }

  // The database name screen, a new name typed and accepted.
  void SwitchTo(std::string_view name) {
    OpenDatabaseName();
    Retype(name);
    Accept();
  }

  // "Browse database" on an empty database says so; on one with tapes it
  // browses them until Esc.
  void ExpectOpenDatabaseEmpty(bool empty) {
    T().Char('B');
    if (empty) {
      EXPECT_TRUE(T().Appears(" Browse Error "));
    } else {
      ASSERT_TRUE(T().WaitForQuiet());
      EXPECT_FALSE(T().Contains(" Browse Error ")) << "the database is empty";
    }
    T().Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(T().WaitFor([&] { return !T().Contains(" Browse Error "); }));
    ASSERT_TRUE(T().Appears("Quit program"));
  }

  // After a name that was refused: the menu alone, nothing saved or made,
  // the old database open with its tapes and its name on the screen.
  void ExpectOldDatabaseKept(const std::vector<std::string>& files, SaveCounter& counter);

  std::string ProgramFile() { return dir_.Read(kProgram); }
  // The program file as it was, with this block in the place of the first.
  std::string ProgramFileWith(const SettingsBlock& block) {
    return std::string(original_).replace(block_at_, PrinterSetupSize, BlockBytes(block));
  }

  ScratchDir dir_;
  testsupport::ProgramSession session_{dir_};
  std::optional<Terminal>& term_ = session_.Slot();
  std::string original_;
  std::size_t block_at_ = 0;
};

// Equal program files, or where they first differ.
::testing::AssertionResult SameFile(const std::string& found, const std::string& expected) {
  if (found == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << found.size() << " and " << expected.size()
                                       << ", first difference at " << at;
}

void ConfigScreenTest::ExpectOldDatabaseKept(const std::vector<std::string>& files, SaveCounter& counter) {
  EXPECT_TRUE(MenuStandsAlone());
  EXPECT_TRUE(T().Running());
  EXPECT_EQ(counter.Saves(), 0);
  EXPECT_TRUE(SameFile(ProgramFile(), original_));
  EXPECT_EQ(dir_.List(), files);
  ExpectOpenDatabaseEmpty(false);
  OpenDatabaseName();
  EXPECT_TRUE(Shows(38, 11, "SONDRIX "));
  Press(VTERM_KEY_ESCAPE);
  BackAtMenu();
}

// What a screen shows at a cell: the text from there and its attribute in
// colour and on monochrome (0 where the attribute is not looked at).
struct CellCase {
  int col, row;
  std::string_view text;
  std::uint8_t colour, mono;
};

void ExpectCells(Terminal& t, std::span<const CellCase> cells, bool mono) {
  for (const CellCase& c : cells) {
    const std::string shown = t.Text(c.col, c.row, static_cast<int>(CodePoints(c.text)));
    EXPECT_EQ(shown, c.text) << c.col << "," << c.row << "\n" << t.Dump();
    const std::uint8_t attr = mono ? c.mono : c.colour;
    if (attr != 0) {
      EXPECT_EQ(t.AttrAt(c.col, c.row), attr) << c.col << "," << c.row << "\n" << t.DumpAttrs();
    }
  }
}

// Inner area columns 6-74, rows 3-22: frame on columns 5 and 75, rows 2 and
// 23; a text at inner (c, r) is at screen (5 + c, 2 + r).
constexpr CellCase kPrinterSetupCells[] = {
    {5, 2, "\u2554", 0, 0},
    {75, 2, "\u2557", 0, 0},
    {5, 23, "\u255a", 0, 0},
    {75, 23, "\u255d", 0, 0},
    {5, 12, "\u2551", 0, 0},
    {40, 2, "\u2550", 0, 0},
    {6, 23, " <F1>Help  <F2>Accept  <Esc>Quit ", 0, 0},
    {7, 7, "Please enter the following printer codes for your printer. Use 3", 0x31, 0x07},
    {7, 8, "digits for each code. You may enter up to 10 codes for each set.", 0x31, 0x07},
    {7, 9, "Use leading zeros if necessary. Use DECIMAL values. Default values", 0x31, 0x07},
    {7, 10, "are for EPSON printers.", 0x31, 0x07},
    {7, 3, "Does your printer support the IBM Extended Character set?", 0x31, 0x0F},
    {65, 3, "Y", 0x1F, 0x70},
    {7, 5, "To which port is your printer attached?", 0x31, 0x0F},
    {47, 5, "LPT1", 0x1F, 0x70},
    {7, 12, "Start compressed print", 0x31, 0x0F},
    {30, 12, "015                           ", 0x1F, 0x70},
    {7, 13, "Stop compressed print", 0x31, 0x0F},
    {30, 13, "018", 0x1F, 0x70},
    {7, 15, "Form Feed", 0x31, 0x0F},
    {30, 15, "012", 0x1F, 0x70},
    {7, 16, "8 Lines Per Inch", 0x31, 0x0F},
    {30, 16, "027048", 0x1F, 0x70},
    {7, 18, "Reset Power-up State", 0x31, 0x0F},
    {30, 18, "027064", 0x1F, 0x70},
    {59, 18, " ", 0x1F, 0x70},  // the last cell of a 30-character field
    {60, 18, " ", 0x30, 0x07},  // and the window's ground after it
};

// Inner area columns 6-71, rows 5-17: a text at inner (c, r) is at screen
// (5 + c, 4 + r).
constexpr CellCase kDatabaseNameCells[] = {
    {5, 4, "\u2554", 0, 0},
    {72, 4, "\u2557", 0, 0},
    {5, 18, "\u255a", 0, 0},
    {72, 18, "\u255d", 0, 0},
    {6, 18, " <F1>Help  <F2>Accept  <Esc>Quit ", 0, 0},
    {7, 5, "Please enter the filename that you would like to use for saving", 0x31, 0x07},
    {7, 6, "the data. Do not include the extension. You may use up to 8", 0x31, 0x07},
    {7, 7, "characters.", 0x31, 0x07},
    {29, 11, "Filename", 0x31, 0x0F},
    {38, 11, "SONDRIX ", 0x1F, 0x70},
    {46, 11, " ", 0x30, 0x07},
};

TEST_F(ConfigScreenTest, TheScreensInColourAndMonochrome) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    StartAtMenu(Options().Term(mono ? "xterm-mono" : "xterm-256color"));
    OpenPrinterSetup();
    ExpectCells(T(), kPrinterSetupCells, mono);
    EXPECT_EQ(T().Cursor(), std::make_pair(65, 3)) << "the cursor starts in the first field";
    if (!mono) {
      // The see-through shadow: two columns right of the frame, one row below.
      EXPECT_EQ(T().AttrAt(77, 12) & 0x0F, 0x08);
      EXPECT_EQ(T().AttrAt(40, 24) & 0x0F, 0x08);
    }
    Press(VTERM_KEY_ESCAPE);
    BackAtMenu();
    OpenDatabaseName();
    ExpectCells(T(), kDatabaseNameCells, mono);
    EXPECT_EQ(T().Cursor(), std::make_pair(38, 11));
    Press(VTERM_KEY_ESCAPE);
    BackAtMenu();
    QuitProgram();
  }
  EXPECT_TRUE(SameFile(ProgramFile(), original_));
}

// Ways of leaving the screens, one after another in one run: none of them
// may write the program file or touch the database files.
TEST_F(ConfigScreenTest, LeavingOrChangingNothingLeavesTheProgramFileAlone) {
  StartAtMenu();
  const std::vector<std::string> files = dir_.List();
  SaveCounter counter(dir_.Path());
  struct Case {
    const char* what;
    char screen;
    std::function<void(ConfigScreenTest&)> steps;
  };
  const Case cases[] = {
      {"printer setup: every field changed, then Esc", 'C',
       [](ConfigScreenTest& t) {
         t.Type("n");
         t.Press(VTERM_KEY_TAB);
         t.Type(" c");
         t.Press(VTERM_KEY_ENTER);
         for (const char* code : {"1", "2", "3", "4", "5"}) {
           t.Press(VTERM_KEY_TAB);
           t.Retype(code);
         }
         ASSERT_TRUE(t.Shows(65, 3, "N"));
         ASSERT_TRUE(t.Shows(47, 5, "COM1"));
         ASSERT_TRUE(t.Shows(30, 18, "5 "));
         t.Press(VTERM_KEY_ESCAPE);
         t.BackAtMenu();
         // What the screen shows again is what it started with.
         t.OpenPrinterSetup();
         ExpectCells(t.T(), kPrinterSetupCells, false);
         t.Press(VTERM_KEY_ESCAPE);
       }},
      {"printer setup: a change, then a click on <Esc>", 'C',
       [](ConfigScreenTest& t) {
         t.Type("n");
         t.T().Click(30, 23);
       }},
      {"printer setup: accepted unchanged", 'C', [](ConfigScreenTest& t) { t.Accept(); }},
      {"printer setup: a code changed and typed back", 'C',
       [](ConfigScreenTest& t) {
         t.Press(VTERM_KEY_TAB);
         t.Press(VTERM_KEY_TAB);
         t.Retype("999");
         t.Retype("015");
         t.Accept();
       }},
      {"database name: a new name, then Esc", 'F',
       [](ConfigScreenTest& t) {
         t.Retype("TAPES");
         t.Press(VTERM_KEY_ESCAPE);
       }},
      {"database name: accepted unchanged", 'F', [](ConfigScreenTest& t) { t.Accept(); }},
      {"database name: changed and typed back", 'F',
       [](ConfigScreenTest& t) {
         t.Retype("TAPES");
         t.Retype("SONDRIX");
         t.Accept();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.screen, c.screen == 'C' ? "Does your printer support" : "Please enter the filename");
    c.steps(*this);
    BackAtMenu();
    EXPECT_EQ(counter.Saves(), 0);
    EXPECT_TRUE(SameFile(ProgramFile(), original_));
    EXPECT_EQ(dir_.List(), files);
  }
  QuitProgram();
}

// The port list: its own window at columns 55-60, rows 5-12, items " LPT1 "
// and on; the highlighted item in 0x1F, the others in 0x30.
int HighlightedPort(Terminal& t) {
  for (int row = 5; row <= 11; ++row) {
    if (t.AttrAt(57, row) == 0x1F) return row - 5;
  }
  return -1;
}

TEST_F(ConfigScreenTest, OnlyThePortChangedWritesTheBlockOnceAndTheNextStartHasIt) {
  StartAtMenu();
  SaveCounter counter(dir_.Path());
  OpenPrinterSetup();
  Press(VTERM_KEY_TAB);
  Type(" ");
  ASSERT_TRUE(Shows(55, 5, " LPT1 "));
  ASSERT_TRUE(T().WaitForQuiet());
  const char* items[] = {" LPT1 ", " LPT2 ", " LPT3 ", " COM1 ", " COM2 ", " PDF  ", " CUPS "};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(T().Text(55, 5 + i, 6), items[i]) << T().Dump();
  EXPECT_EQ(T().At(54, 4).text, "\u2552") << "the list's own framed window";
  EXPECT_EQ(T().At(61, 13).text, "\u255b");
  EXPECT_EQ(HighlightedPort(T()), 0) << "the list opens on the current port\n" << T().DumpAttrs();
  EXPECT_EQ(T().AttrAt(57, 6), 0x30);
  // Typed letters match the names without their blanks.
  Type("com2");
  ASSERT_TRUE(T().WaitFor([&] { return HighlightedPort(T()) == 4; })) << T().DumpAttrs();
  Press(VTERM_KEY_UP);
  Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(47, 5, "COM1"));
  EXPECT_FALSE(T().Contains(" LPT2 ")) << "the list closed";
  Accept();

  EXPECT_EQ(counter.Saves(), 1);
  SettingsBlock expected = NewProgramFileSettings;
  expected.PrinterPort.Set("COM1");
  EXPECT_TRUE(SameFile(ProgramFile(), ProgramFileWith(expected)));
  QuitProgram();

  StartAtMenu();
  OpenPrinterSetup();
  EXPECT_TRUE(Shows(47, 5, "COM1"));
  EXPECT_TRUE(Shows(30, 12, "015 "));
  Press(VTERM_KEY_TAB);
  Type(" ");
  ASSERT_TRUE(Shows(55, 8, " COM1 "));
  ASSERT_TRUE(T().WaitFor([&] { return HighlightedPort(T()) == 3; })) << T().DumpAttrs();
  Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains(" LPT2 "); }));
  EXPECT_TRUE(Shows(47, 5, "COM1")) << "Esc in the list keeps the port";
  Press(VTERM_KEY_ESCAPE);
  BackAtMenu();
  QuitProgram();
  EXPECT_EQ(counter.Saves(), 0);
}

TEST_F(ConfigScreenTest, CancelInTheConfirmationKeepsWhatWasTypedAndOkSavesIt) {
  StartAtMenu();
  SaveCounter counter(dir_.Path());
  OpenPrinterSetup();
  for (int i = 0; i < 4; ++i) Press(VTERM_KEY_TAB);
  Retype("abc");  // letters are taken as they are
  Press(VTERM_KEY_TAB);
  Press(VTERM_KEY_TAB);
  Press(VTERM_KEY_TAB);
  Type("n");  // the yes/no field, reached by wrapping round
  ASSERT_TRUE(Shows(65, 3, "N"));
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears(" Confirmation "));
  ASSERT_TRUE(T().Appears("finished editing."));
  Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains(" Confirmation "); }));
  EXPECT_TRUE(Shows(30, 15, "abc "));
  EXPECT_TRUE(Shows(65, 3, "N"));
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_EQ(T().Cursor(), std::make_pair(65, 3)) << "the cursor stays in its field";
  EXPECT_EQ(counter.Saves(), 0);

  // The "<F2>" of the footer accepts as F2 does.
  T().Click(18, 23);
  ASSERT_TRUE(T().Appears(" Confirmation "));
  Press(VTERM_KEY_ENTER);
  BackAtMenu();
  EXPECT_EQ(counter.Saves(), 1);
  SettingsBlock expected = NewProgramFileSettings;
  expected.IbmCharset = 0;
  expected.FormFeed.Set("abc");
  EXPECT_TRUE(SameFile(ProgramFile(), ProgramFileWith(expected)));
  QuitProgram();
}

// The program file is gone from its folder (kept under another name): the
// save says so, the message stands long enough to be read and is gone when
// the menu is back, and the new value holds for the rest of the run.
TEST_F(ConfigScreenTest, ASaveThatFailsSaysSoAndTheMenuComesBackAlone) {
  StartAtMenu();
  const std::filesystem::path program = dir_.File(kProgram);
  const std::filesystem::path kept = dir_.File("kept");
  std::filesystem::create_hard_link(program, kept);
  std::filesystem::remove(program);
  OpenPrinterSetup();
  Type("n");
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears(" Confirmation "));
  T().Key(VTERM_KEY_ENTER);
  EXPECT_TRUE(Shows(12, 7, program.string() + " can not be found."));  // the rest wraps
  BackAtMenu();
  EXPECT_TRUE(MenuStandsAlone());
  OpenPrinterSetup();
  EXPECT_TRUE(Shows(65, 3, "N"));
  Press(VTERM_KEY_ESCAPE);
  BackAtMenu();
  QuitProgram();
  EXPECT_FALSE(dir_.Exists(kProgram));
  EXPECT_TRUE(SameFile(dir_.Read("kept"), original_));
}

// The help window's top edge is row 2; its title names the topic.
::testing::AssertionResult HelpOpens(Terminal& t, std::string_view title) {
  if (!t.WaitForText("<F1>Index")) return ::testing::AssertionFailure() << "no help window\n" << t.Dump();
  if (!t.WaitForQuiet()) return ::testing::AssertionFailure() << "the screen does not settle";
  if (t.Row(2).find(title) == std::string::npos) {
    return ::testing::AssertionFailure() << "not " << title << "\n" << t.Dump();
  }
  t.Key(VTERM_KEY_ESCAPE);
  if (!t.WaitFor([&] { return !t.Contains("<F1>Index"); })) return ::testing::AssertionFailure() << "help stays";
  return ::testing::AssertionSuccess();
}

TEST_F(ConfigScreenTest, HelpOnTheFieldWithTheCursor) {
  StartAtMenu();
  OpenPrinterSetup();
  T().Key(FKey(1));
  EXPECT_TRUE(HelpOpens(T(), " IBM Extended Character set "));
  for (int i = 0; i < 4; ++i) Press(VTERM_KEY_TAB);
  T().Key(FKey(1));
  EXPECT_TRUE(HelpOpens(T(), " Form Feed "));
  Press(VTERM_KEY_TAB);
  T().Click(8, 23);  // the "<F1>" of the footer
  EXPECT_TRUE(HelpOpens(T(), " 8 Lines Per Inch "));
  T().Key(FKey(6));
  EXPECT_TRUE(HelpOpens(T(), " Help and the function keys "));
  // F1 in the port list asks about the port.
  for (int i = 0; i < 4; ++i) Press(VTERM_KEY_UP);
  Type(" ");
  ASSERT_TRUE(Shows(55, 5, " LPT1 "));
  T().Key(FKey(1));
  EXPECT_TRUE(HelpOpens(T(), " Printer port "));
  EXPECT_TRUE(Shows(55, 5, " LPT1 ")) << "the list is still open";
  Press(VTERM_KEY_ESCAPE);
  Press(VTERM_KEY_ESCAPE);
  BackAtMenu();
  OpenDatabaseName();
  T().Click(8, 18);
  EXPECT_TRUE(HelpOpens(T(), " Database filename "));
  Press(VTERM_KEY_ESCAPE);
  BackAtMenu();
  // The menu has its mouse pointer again.
  T().MouseMove(10, 5);
  EXPECT_TRUE(T().WaitFor([&] { return T().At(10, 5).text == "\u2666"; })) << T().Dump();
  QuitProgram();
}

TEST_F(ConfigScreenTest, ANewNameMakesAnEmptyDatabaseAndTheOldNameBringsBackItsTapes) {
  MakeDatabaseWithTape("SONDRIX", "Old Tapes");
  const std::string old_data = dir_.Read("SONDRIX.DAT");
  StartAtMenu();
  SaveCounter counter(dir_.Path());
  ExpectOpenDatabaseEmpty(false);

  OpenDatabaseName();
  Retype("TAPES");
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears(" Confirmation "));
  T().Key(VTERM_KEY_ENTER);
  // Both lines stand whole long enough to be read, and go before the menu
  // is back.
  EXPECT_TRUE(T().WaitFor([&] { return T().Contains("Creating new data and index files"); })) << T().Dump();
  EXPECT_TRUE(T().Contains("Unable to find files"));
  BackAtMenu();
  EXPECT_TRUE(MenuStandsAlone());
  EXPECT_EQ(counter.Saves(), 1);
  SettingsBlock expected = NewProgramFileSettings;
  expected.DatabaseName.Set("TAPES");
  EXPECT_TRUE(SameFile(ProgramFile(), ProgramFileWith(expected)));
  EXPECT_TRUE(dir_.Exists("TAPES.DAT"));
  EXPECT_TRUE(dir_.Exists("TAPES.IX"));
  ExpectOpenDatabaseEmpty(true);

  SwitchTo("SONDRIX");
  EXPECT_FALSE(T().Contains("Unable to find files"));
  EXPECT_EQ(counter.Saves(), 1);
  EXPECT_TRUE(SameFile(ProgramFile(), original_)) << "the bytes after the name are those of the first";
  ExpectOpenDatabaseEmpty(false);
  QuitProgram();
  EXPECT_EQ(dir_.Read("SONDRIX.DAT"), old_data);
  const std::string new_data = dir_.Read("TAPES.DAT");
  ASSERT_EQ(new_data.size(), tapedb::TapeRecordLength);
  EXPECT_EQ(new_data[20], 0) << "the new database was closed";
  EXPECT_EQ(dir_.Read("TAPES.IX").size(), 3u * 3974u);
}

// The folder does not exist: the files can be neither opened nor created.
// The messages stand for a moment, then the old database and name are back,
// and nothing of the name was saved.
TEST_F(ConfigScreenTest, ANameThatCannotBeCreatedLeavesTheOldDatabaseOpenAndItsNameKept) {
  MakeDatabaseWithTape("SONDRIX", "Old Tapes");
  StartAtMenu();
  const std::vector<std::string> files = dir_.List();
  SaveCounter counter(dir_.Path());
  OpenDatabaseName();
  Retype("nodir/X");
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears(" Confirmation "));
  T().Key(VTERM_KEY_ENTER);
  // Written in order, and shown before the pause (not only the parts of
  // them that the menu leaves uncovered afterwards).
  ASSERT_TRUE(T().WaitFor([&] { return T().Output().find("Invalid path specified") != std::string::npos; }));
  const std::string out = T().Output();
  std::size_t at = 0;
  for (const char* line : {"Unable to find files", "Creating new data and index files", "Unable to create file",
                           "Invalid path specified"}) {
    const std::size_t found = out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    at = found == std::string::npos ? at : found;
  }
  BackAtMenu();
  ExpectOldDatabaseKept(files, counter);
  QuitProgram();
  EXPECT_EQ(dir_.Read("SONDRIX.DAT")[20], 0) << "the old database was closed at the end";
}

// A copy in a folder the user cannot change (made immutable, or not the
// user's): a new database name works for the run, goes to the user's file,
// the lines say so, and the next start opens that database.
TEST(UnwritableFolderTest, ANewDatabaseNameIsKeptForTheUserAndTheNextStartOpensIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  for (const char* folder : {"bin", "home", "work"}) ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0755), 0);
  for (const char* folder : {"home", "work"}) ASSERT_EQ(chown(dir.File(folder).c_str(), 65534, 65534), 0);
  const std::string program = dir.CopyIn(testsupport::QuickSondrixBinary(), "bin/sondrix");
  ASSERT_EQ(chown(program.c_str(), 65534, 65534), 0);  // the file is the user's, its folder is not
  const std::string before = dir.Read("bin/sondrix");
  std::optional<Terminal> t;
  const auto start = [&] {
    t.emplace(Options().Cwd(dir.File("work")).Env("HOME=" + dir.File("home")).Env("XDG_CONFIG_HOME"));
    t->Start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program});
    ASSERT_TRUE(t->Appears("Press any key to continue."));
    ASSERT_TRUE(t->WaitForQuiet());
    t->Char(' ');
    ASSERT_TRUE(t->Appears("Quit program"));
    ASSERT_TRUE(t->WaitForQuiet());
    t->Char('F');
    ASSERT_TRUE(t->Appears("Please enter the filename"));
    ASSERT_TRUE(t->WaitForQuiet());
  };
  const auto quit = [&] {
    ASSERT_TRUE(t->Appears("Quit program"));
    ASSERT_TRUE(t->WaitForQuiet());
    t->Char('Q');
    EXPECT_EQ(t->WaitExit(), 0) << t->Dump();
  };

  start();
  t->Char('y', VTERM_MOD_CTRL);
  t->Type("tapes2");
  t->Key(FKey(2));
  ASSERT_TRUE(t->Appears(" Confirmation "));
  ASSERT_TRUE(t->WaitForQuiet());
  t->Key(VTERM_KEY_ENTER);
  EXPECT_TRUE(t->WaitFor([&] { return t->Text(12, 7, 48) == "The program file cannot be changed by this user."; }))
      << t->Dump();
  EXPECT_TRUE(t->WaitFor([&] {
    return t->Text(12, 8, 67) == "The settings were kept for this user in ~/.config/sondrix/settings.";
  })) << t->Dump();
  quit();
  EXPECT_TRUE(dir.Exists("work/TAPES2.DAT"));
  EXPECT_EQ(dir.Read("bin/sondrix"), before);
  EXPECT_EQ(dir.Read("home/.config/sondrix/settings").substr(161, 7), "\x06tapes2");

  for (const auto& entry : std::filesystem::directory_iterator(dir.File("work"))) std::filesystem::remove(entry);
  start();
  EXPECT_TRUE(t->WaitFor([&] { return t->Contains("tapes2"); })) << t->Dump();
  t->Key(VTERM_KEY_ESCAPE);
  quit();
  EXPECT_TRUE(dir.Exists("work/TAPES2.DAT")) << "the next start opened (and made) TAPES2";
  EXPECT_FALSE(dir.Exists("work/SONDRIX.DAT"));
}

// An empty or all-blank name would make files with no name (".DAT"): it is
// refused with a line that says why, like a name that cannot be created.
TEST_F(ConfigScreenTest, AnEmptyNameCreatesNothingAndKeepsTheOldDatabase) {
  MakeDatabaseWithTape("SONDRIX", "Old Tapes");
  StartAtMenu();
  const std::vector<std::string> files = dir_.List();
  SaveCounter counter(dir_.Path());
  for (const char* name : {"", "   "}) {
    SCOPED_TRACE(std::string("name \"") + name + "\"");
    OpenDatabaseName();
    T().Key(FKey(5));
    Type(name);
    T().Key(FKey(2));
    ASSERT_TRUE(T().Appears(" Confirmation "));
    T().Key(VTERM_KEY_ENTER);
    EXPECT_TRUE(T().WaitFor([&] { return T().Contains("A database needs a filename; SONDRIX stays open."); }))
        << T().Dump();
    EXPECT_FALSE(T().Contains("Unable to find files"));
    BackAtMenu();
    ExpectOldDatabaseKept(files, counter);
  }
  QuitProgram();
  EXPECT_EQ(dir_.List(), files);
}

}  // namespace
}  // namespace config
