// The whole program as a user meets it: started in a scratch folder in an
// 80 x 25 terminal emulator, driven by keys, clicks and signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "isam/file_format.h"
#include "tests/support/program_session.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::Build;
using testsupport::Options;
using testsupport::ProgramSession;
using testsupport::ScratchDir;
using testsupport::Terminal;

using isam::Int32At;

class ShellTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  ProgramSession session_{dir_};

  Terminal& T() { return session_.T(); }

  void Start(Options options = {}) { session_.Start(std::move(options)); }

  void PassTitleScreen() { ASSERT_TRUE(session_.PassTitleScreen()); }

  void StartAtMenu(Options options = {}) {
    Start(std::move(options));
    PassTitleScreen();
  }

  // Starts a program that cannot open its database: it ends with exit
  // code 0 after the title screen.
  void StartToAFatalEnd() {
    Start();
    ASSERT_TRUE(T().Appears("Press any key to continue."));
    ASSERT_TRUE(T().WaitForQuiet());
    T().Char(' ');
    const auto code = T().WaitExit();
    ASSERT_TRUE(code.has_value()) << T().Dump();
    EXPECT_EQ(*code, 0);
  }

  void QuitProgram() { ASSERT_TRUE(session_.Quit()); }

  // The data file's header: FirstFree, NumberFree, NumRec, RecLen,
  // KeyCount and the InUse byte.
  void ExpectClosedEmptyDatabase() {
    const std::string dat = dir_.Read("SONDRIX.DAT");
    ASSERT_EQ(dat.size(), 2439u);
    EXPECT_EQ(Int32At(dat, 0), -1);
    EXPECT_EQ(Int32At(dat, 4), 0);
    EXPECT_EQ(Int32At(dat, 8), 0);
    EXPECT_EQ(Int32At(dat, 12), 2439);
    EXPECT_EQ(Int32At(dat, 16), 3);
    EXPECT_EQ(dat[20], 0) << "the data file was left marked in use";
    for (std::size_t i = 21; i < dat.size(); ++i) ASSERT_EQ(dat[i], 0) << "byte " << i;
    const std::string ix = dir_.Read("SONDRIX.IX");
    ASSERT_EQ(ix.size(), 11922u);
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = static_cast<std::size_t>(k) * 3974;
      EXPECT_EQ(Int32At(ix, at), -1) << "index " << k + 1 << " FirstFree";
      EXPECT_EQ(Int32At(ix, at + 4), 0);
      EXPECT_EQ(Int32At(ix, at + 8), 0);
      EXPECT_EQ(Int32At(ix, at + 12), 3974) << "index " << k + 1 << " PageLen";
      EXPECT_EQ(Int32At(ix, at + 16), 0);
      EXPECT_EQ(ix[at + 20], 1) << "index " << k + 1 << " AllowDup";
      EXPECT_EQ(Int32At(ix, at + 22), 0);
    }
  }

  std::string HelpLine() { return T().Row(25); }
};

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

struct TitleCell {
  int col, row;
  const char* glyph;
  uint8_t colour, mono;
};
// clang-format off
constexpr TitleCell kTitleCells[] = {
    {37, 12, "S", 0x0C, 0x0F},      {38, 12, "o", 0x0A, 0x07},       {43, 12, "x", 0x0A, 0x07},
    {35, 14, "V", 0x0F, 0x0F},      {45, 14, "0", 0x0F, 0x0F},       {29, 24, "P", 0x0E, 0x0F},
    {3, 5, "\u2588", 0x09, 0x0F},   {11, 5, "\u2591", 0x09, 0x0F},
};
// clang-format on

TEST_F(ShellTest, TitleScreenInColourAndMonochrome) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    ScratchDir dir;
    ProgramSession session(dir);
    session.Start(Options().Term(mono ? "xterm-mono" : "xterm-256color"));
    Terminal& term = session.T();
    ASSERT_TRUE(term.Appears("Press any key to continue."));
    ASSERT_TRUE(term.WaitForQuiet());
    EXPECT_EQ(term.Text(37, 12, 7), "Sondrix");
    EXPECT_EQ(term.Text(35, 14, 11), "Version 3.0");
    for (const TitleCell& c : kTitleCells) {
      EXPECT_EQ(term.At(c.col, c.row).text, c.glyph) << c.col << "," << c.row << "\n" << term.Dump();
      EXPECT_EQ(term.AttrAt(c.col, c.row), mono ? c.mono : c.colour) << c.col << "," << c.row;
    }
    // The block letters stay in rows 5 to 9, and each of the seven, in its
    // nine columns from column 3 on, has a bar on every one of those rows.
    for (const int row : {4, 10}) EXPECT_EQ(term.Row(row), std::string(80, ' ')) << row;
    for (int letter = 0; letter < 7; ++letter) {
      for (int row = 5; row <= 9; ++row) {
        EXPECT_NE(term.Text(3 + letter * 11, row, 9), std::string(9, ' '))
            << "letter " << letter + 1 << ", row " << row;
      }
    }
    EXPECT_TRUE(term.At(55, 24).Blank());
    if (!mono) {
      EXPECT_EQ(term.AttrAt(55, 24) & 0x77, 0x00);
    }
    term.Char('x');
    // The menu's header shows before its items are drawn.
    ASSERT_TRUE(term.Appears("Update a record"));
    ASSERT_TRUE(term.WaitForQuiet());
    // The colour set is the usual one again: menu items in 0x30/0x07.
    const auto at = term.Find("Update a record");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(term.AttrAt(at->first + 1, at->second), mono ? 0x07 : 0x30);
  }
}

// On the program itself, with its real pauses and exploding windows.
TEST_F(ShellTest, FirstStartCreatesTheDatabaseFiles) {
  session_.SetBuild(Build::kReal);
  StartAtMenu();
  QuitProgram();
  ExpectClosedEmptyDatabase();
  // The two lines about creating the files were wiped by the menu's first
  // clear: nothing is repeated on the normal terminal.
  EXPECT_EQ(session_.NormalTerminalText(), "");
  // The terminal is given back: the alternate screen is left, the cursor
  // shows again.
  EXPECT_FALSE(T().AltScreen());
  EXPECT_TRUE(T().CursorVisible());
}

TEST_F(ShellTest, MenuFrameItemsAndHelpLine) {
  StartAtMenu();
  EXPECT_EQ(T().At(26, 8).text, "\u2554");
  EXPECT_EQ(T().At(54, 8).text, "\u2557");
  EXPECT_EQ(T().At(26, 18).text, "\u255a");
  EXPECT_EQ(T().At(54, 18).text, "\u255d");
  EXPECT_EQ(T().At(26, 12).text, "\u2551");
  EXPECT_TRUE(T().Text(27, 8, 27).find(" Sondrix 3.0 ") != std::string::npos);
  EXPECT_EQ(T().Text(43, 18, 11), " <F1> Help ");
  const char* items[] = {"Add a new record",  "Delete an existing record", "Update a record",
                         "Browse database",   "Rebuild database",          "Print label",
                         "Configure printer", "Filename of database",      "Quit program"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NE(T().Row(9 + i).find(items[i]), std::string::npos) << T().Dump();
  }
  EXPECT_EQ(HelpLine(), Padded("Add a new record to the database."));
  EXPECT_EQ(T().AttrAt(1, 25), 0x1E);
  EXPECT_EQ(T().AttrAt(80, 25), 0x1E);
  // The shadow: two columns right of the frame, one row below.
  EXPECT_EQ(T().AttrAt(55, 12) & 0x0F, 0x08);
  EXPECT_EQ(T().AttrAt(30, 19) & 0x0F, 0x08);

  T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(T().WaitFor([&] { return HelpLine() == Padded("Delete a record from the database."); })) << HelpLine();
  T().Key(VTERM_KEY_DOWN);
  T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(T().WaitFor([&] {
    return HelpLine() == Padded("Add, delete, update, print using full screen browse mode.");
  })) << HelpLine();
  T().Key(VTERM_KEY_UP);
  ASSERT_TRUE(T().WaitFor([&] { return HelpLine() == Padded("Update a record in the database."); }));
}

// On a terminal without colours the light grey background is reverse
// video; the menu window, its frame, its shadow and the help line on it are
// not.
TEST_F(ShellTest, MonochromeBackgroundWindowAndShadowAreToldApart) {
  StartAtMenu(Options().Term("xterm-mono"));
  const struct {
    int col, row;
    bool reverse, bold;
    uint8_t attr;
    // clang-format off
  } cells[] = {
      {1, 1, true, false, 0x70},    // background
      {5, 20, true, false, 0x70},   // background
      {55, 12, false, false, 0x07},  // shadow right of the frame
      {30, 19, false, false, 0x07},  // shadow below it
      {26, 12, false, true, 0x0F},   // frame
      {40, 16, false, false, 0x07},  // inside the window
      {60, 25, false, false, 0x07},  // help line
  };
  // clang-format on
  for (const auto& c : cells) {
    const testsupport::Cell cell = T().At(c.col, c.row);
    EXPECT_EQ(cell.reverse, c.reverse) << c.col << "," << c.row << "\n" << T().DumpAttrs();
    EXPECT_EQ(cell.bold, c.bold) << c.col << "," << c.row;
    EXPECT_EQ(T().AttrAt(c.col, c.row), c.attr) << c.col << "," << c.row;
  }
  QuitProgram();
}

TEST_F(ShellTest, TheMousePointerIsADiamondOnTheMenu) {
  StartAtMenu();
  T().MouseMove(10, 5);
  ASSERT_TRUE(T().WaitFor([&] { return T().At(10, 5).text == "\u2666"; })) << T().Dump();
  EXPECT_EQ(T().AttrAt(10, 5), 0x4F);
  // A click on an item chooses it.
  T().Click(30, 14);  // "Print label"
  ASSERT_TRUE(T().Appears(" Print Error "));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains(" Print Error "); }));
  QuitProgram();
}

TEST_F(ShellTest, EscAndCtrlCDoNothing) {
  StartAtMenu();
  T().Key(VTERM_KEY_ESCAPE);
  T().Char('c', VTERM_MOD_CTRL);
  T().Char('z', VTERM_MOD_CTRL);
  T().Char('\\', VTERM_MOD_CTRL);
  ASSERT_TRUE(T().WaitForQuiet(std::chrono::milliseconds(400)));
  EXPECT_TRUE(T().Running());
  EXPECT_TRUE(T().Contains("Quit program"));
  QuitProgram();
}

struct ErrorDialogCase {
  char letter;
  const char* header;
  const char* lines[4];
};
// clang-format off
constexpr ErrorDialogCase kErrorDialogs[] = {
    {'P', " Print Error ",
     {"Before you can print, you", "must first either edit an", "existing record, or add a", "new record."}},
    {'B', " Browse Error ",
     {"Before you can browse, you must", "first add at least one record to", "the database. It is not possible",
      "to browse an empty database."}},
};
// clang-format on

TEST_F(ShellTest, PrintAndBrowseErrorDialogs) {
  StartAtMenu();
  for (const ErrorDialogCase& c : kErrorDialogs) {
    SCOPED_TRACE(c.header);
    T().Char(static_cast<char32_t>(c.letter));
    ASSERT_TRUE(T().Appears(c.header));
    ASSERT_TRUE(T().WaitForQuiet());
    const auto header = T().Find(c.header);
    EXPECT_EQ(header->second, 8);
    for (int i = 0; i < 4; ++i) {
      const auto at = T().Find(c.lines[i]);
      ASSERT_TRUE(at.has_value()) << T().Dump();
      EXPECT_EQ(at->second, 10 + i);
    }
    EXPECT_TRUE(T().Contains("Cancel"));
    EXPECT_TRUE(T().Contains("Help"));
    T().Key(VTERM_KEY_ENTER);  // Cancel is the default button
    ASSERT_TRUE(T().WaitFor([&] { return !T().Contains(c.header); })) << T().Dump();
    ASSERT_TRUE(T().WaitForQuiet());
    EXPECT_TRUE(T().Contains("Quit program")) << T().Dump();
  }
  QuitProgram();
}

TEST_F(ShellTest, HelpFromTheMenu) {
  StartAtMenu();
  // F1 on "Print label" (key 5) opens topic 6; so does the "<F1>" hot spot.
  for (int i = 0; i < 5; ++i) T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(T().WaitFor([&] { return HelpLine() == Padded("Print a label for the currently selected record."); }));
  T().Key(testsupport::FKey(1));
  ASSERT_TRUE(T().Appears("<Esc>Quit"));
  ASSERT_TRUE(T().WaitForQuiet());
  const std::string with_f1 = T().Row(2);
  EXPECT_NE(with_f1.find(" Print label "), std::string::npos) << T().Dump();
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("<Esc>Quit"); }));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Click(44, 18);  // "<F1>" of " <F1> Help " on the bottom frame
  ASSERT_TRUE(T().Appears("<Esc>Quit"));
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_EQ(T().Row(2), with_f1) << "the hot spot opened another topic";
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("<Esc>Quit"); }));
  // F6 opens topic 30, whatever is highlighted.
  T().Key(testsupport::FKey(6));
  ASSERT_TRUE(T().Appears("<Esc>Quit"));
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_NE(T().Row(2).find(" Help and the function keys "), std::string::npos) << T().Dump();
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("<Esc>Quit"); }));
  QuitProgram();
}

TEST_F(ShellTest, RebuildShowsItsLinesAndLeavesAValidDatabase) {
  StartAtMenu();
  T().Char('R');
  // An empty database rebuilds in a blink: the window's lines are looked
  // for in what the program wrote.
  ASSERT_TRUE(T().WaitFor([&] { return T().Output().find("Opening data files.") != std::string::npos; }));
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_FALSE(T().Contains(" Rebuild Utility "));
  EXPECT_TRUE(T().Contains("Quit program"));
  const std::string out = T().Output();
  EXPECT_NE(out.find(" Rebuild Utility "), std::string::npos);
  const auto closing = out.find("Closing data files.");
  const auto rebuilding = out.find("Rebuilding data files. Please wait.");
  const auto opening = out.find("Opening data files.");
  ASSERT_NE(closing, std::string::npos);
  ASSERT_NE(rebuilding, std::string::npos);
  ASSERT_NE(opening, std::string::npos);
  EXPECT_LT(closing, rebuilding);
  EXPECT_LT(rebuilding, opening);
  QuitProgram();
  ExpectClosedEmptyDatabase();
  EXPECT_FALSE(dir_.Exists("SONDRIX.SAV"));
}

TEST_F(ShellTest, ADatabaseLeftOpenByAKilledRunIsRepaired) {
  StartAtMenu();
  T().Signal(SIGKILL);
  ASSERT_TRUE(T().WaitExit().has_value());
  ASSERT_EQ(dir_.Read("SONDRIX.DAT")[20], 1) << "a killed run leaves the database marked in use";
  StartAtMenu();
  QuitProgram();
  ExpectClosedEmptyDatabase();
}

TEST_F(ShellTest, HangupAndTerminateCloseTheDatabase) {
  for (const int signo : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signo);
    ScratchDir dir;
    ProgramSession session(dir, Build::kReal);
    ASSERT_TRUE(session.StartAtMenu());
    Terminal& term = session.T();
    // A newly made database is marked in use until it is closed.
    ASSERT_EQ(dir.Read("SONDRIX.DAT")[20], 1);
    term.Signal(signo);
    const auto code = term.WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(dir.Read("SONDRIX.DAT")[20], 0);
    EXPECT_EQ(dir.Read("SONDRIX.IX").substr(12, 4), std::string("\x86\x0f\0\0", 4));
    EXPECT_FALSE(term.AltScreen());
  }
}

TEST_F(ShellTest, AFatalMessageStaysReadableOnTheNormalTerminal) {
  // A data file whose header claims 200 indexes cannot be opened.
  std::string dat(2439, '\0');
  dat[16] = static_cast<char>(200);
  dir_.Write("SONDRIX.DAT", dat);
  StartToAFatalEnd();
  EXPECT_FALSE(T().AltScreen());
  EXPECT_TRUE(T().Contains("Number of keys exceeds 30 or unrecognized READ error")) << T().Dump();
}

TEST_F(ShellTest, TheLinesBeforeAFatalEndAreRepeatedLineByLine) {
  // An index file that is a folder cannot be created.
  ASSERT_EQ(::mkdir((dir_.Path() + "/SONDRIX.IX").c_str(), 0755), 0);
  StartToAFatalEnd();
  EXPECT_EQ(session_.NormalTerminalText(),
            "Unable to find files\nCreating new data and index files\nUnable to create file\n"
            "Access denied: this user may not change the database files or their folder.\n");
}

// The first cell right of column 80 or below row 25 that is not a blank
// in the terminal's own colours, as "col,row"; "" when there is none.
std::string SomethingOutsideTheScreen(Terminal& term) {
  const auto [cols, rows] = term.Size();
  for (int row = 1; row <= rows; ++row) {
    for (int col = row > 25 ? 1 : 81; col <= cols; ++col) {
      const testsupport::Cell cell = term.At(col, row);
      if (!cell.Blank() || cell.fg != -1 || cell.bg != -1 || cell.reverse) {
        return std::to_string(col) + "," + std::to_string(row);
      }
    }
  }
  return "";
}

// On a terminal larger than the screen nothing shows outside columns 1-80
// and rows 1-25, whether it started so or grew, for terminals whose last
// cell curses writes by turning auto-margins off (xterm) or by inserting
// (screen).
TEST_F(ShellTest, NothingShowsOutsideTheScreenOnALargerTerminal) {
  for (const char* name : {"xterm-256color", "screen-256color"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    ProgramSession session(dir);
    session.Start(Options().Size(100, 30).Term(name));
    Terminal& term = session.T();
    ASSERT_TRUE(term.Appears("Press any key to continue."));
    ASSERT_TRUE(term.WaitForQuiet());
    EXPECT_EQ(SomethingOutsideTheScreen(term), "") << term.DumpAttrs();
    term.Char(' ');
    ASSERT_TRUE(term.Appears("Quit program"));
    term.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(term.Appears("Delete a record from the database."));
    ASSERT_TRUE(term.WaitForQuiet());
    EXPECT_EQ(SomethingOutsideTheScreen(term), "") << term.DumpAttrs();
    EXPECT_EQ(term.Text(1, 25, 80), Padded("Delete a record from the database."));
    EXPECT_EQ(term.AttrAt(80, 25), 0x1E);
    // Back to 80 x 25 and larger again.
    term.Resize(80, 25);
    ASSERT_TRUE(term.WaitForQuiet());
    term.Resize(110, 32);
    ASSERT_TRUE(term.WaitForQuiet());
    term.Key(VTERM_KEY_UP);
    ASSERT_TRUE(term.WaitFor([&] { return term.Text(1, 25, 80) == Padded("Add a new record to the database."); }))
        << term.Dump();
    ASSERT_TRUE(term.WaitForQuiet());
    EXPECT_EQ(SomethingOutsideTheScreen(term), "") << term.DumpAttrs();
    EXPECT_TRUE(term.Contains("Quit program"));
    EXPECT_EQ(term.At(26, 8).text, "\u2554");
    term.Char('Q');
    EXPECT_EQ(term.WaitExit(), 0);
  }
}

// A terminal shrunk below 80 x 25 shows the size notice and refuses the
// keys typed meanwhile with the bell; grown again, it shows the menu as it
// was. A "Q" typed blind does not quit.
TEST_F(ShellTest, AShrunkTerminalShowsTheNoticeAndRefusesKeys) {
  StartAtMenu();
  T().Resize(60, 20);
  ASSERT_TRUE(T().WaitFor([&] {
    return T().Text(1, 1, 54) == "Sondrix needs a terminal of at least 80 columns and 25" &&
           T().Text(1, 2, 5) == "rows.";
  })) << T().Dump();
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_EQ(T().Row(3), std::string(60, ' ')) << T().Dump();
  const int bells = T().Bells();
  T().Key(VTERM_KEY_DOWN);
  T().Char('Q');
  ASSERT_TRUE(T().WaitFor([&] { return T().Bells() == bells + 2; })) << T().Bells() - bells;
  EXPECT_TRUE(T().Running());
  T().Resize(80, 25);
  ASSERT_TRUE(T().Appears("Quit program"));
  ASSERT_TRUE(T().WaitForQuiet());
  EXPECT_FALSE(T().Contains("Sondrix needs a terminal"));
  EXPECT_EQ(HelpLine(), Padded("Add a new record to the database."));
  EXPECT_EQ(T().At(26, 8).text, "\u2554");
  EXPECT_EQ(T().AttrAt(1, 1), 0x17);
  // The keys act again.
  T().Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(T().WaitFor([&] { return HelpLine() == Padded("Delete a record from the database."); }));
  QuitProgram();
}

TEST_F(ShellTest, TooSmallTerminal) {
  // A terminal that will not grow is told so, and the program ends with 1.
  Start(Options().Size(60, 20).HonourResizeRequests(false));
  const auto code = T().WaitExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_TRUE(T().Contains("Sondrix needs a terminal of at least 80 columns and 25 rows.")) << T().Dump();
  ASSERT_FALSE(T().ResizeRequests().empty());
  EXPECT_EQ(T().ResizeRequests().front(), std::make_pair(80, 25));
  EXPECT_FALSE(dir_.Exists("SONDRIX.DAT"));
}

TEST_F(ShellTest, SmallTerminalThatGrowsIsGivenItsSizeBack) {
  Start(Options().Size(60, 20));
  PassTitleScreen();
  EXPECT_EQ(T().Size(), std::make_pair(80, 25));
  QuitProgram();
  ASSERT_GE(T().ResizeRequests().size(), 2u);
  EXPECT_EQ(T().ResizeRequests().back(), std::make_pair(60, 20));
}

}  // namespace
