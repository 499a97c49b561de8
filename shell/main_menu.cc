// The main menu: nine commands in a framed window, the help line on the
// bottom row, the dispatch of the chosen command, the rebuild command and
// the two error dialogs.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browse/browse.h"
#include "config/config.h"
#include "help/help.h"
#include "isam/isam.h"
#include "print/print.h"
#include "records/records.h"
#include "shell/shell.h"
#include "tapedb/tapedb.h"
#include "ui/ui.h"

namespace shell {

tapedb::TapeRecord CurrentTape{};
// Whether CurrentTape may be printed. It starts false, so printing is refused until a tape has
// been added or edited.
bool CanPrint = false;

namespace {

using ui::Rect;

constexpr unsigned kWindowOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;
constexpr ui::AttrPair kHelpLineAttr = {0x1E, 0x07};
constexpr std::uint16_t kDialogHelpTopic = help::topic::kDialogButtons;

// These values do double duty: Dispatch switches on them, and RunMainMenu passes them to ShowHelp
// as the topic. Reordering them changes which help a click brings up.
enum MenuKey { kAdd, kDelete, kUpdate, kBrowse, kRebuild, kPrint, kConfigure, kFilename, kQuit };

// clang-format off
constexpr std::array<ui::MenuItem, 9> kMenuItems = {{
    {"Add a new record", 1, 'A', kAdd, "Add a new record to the database."},
    {"Delete an existing record", 2, 'D', kDelete, "Delete a record from the database."},
    {"Update a record", 3, 'U', kUpdate, "Update a record in the database."},
    {"Browse database", 4, 'B', kBrowse, "Add, delete, update, print using full screen browse mode."},
    {"Rebuild database", 5, 'R', kRebuild, "Pack and rebuild database, remove deleted records."},
    {"Print label", 6, 'P', kPrint, "Print a label for the currently selected record."},
    {"Configure printer", 7, 'C', kConfigure, "Change setup strings for printer output."},
    {"Filename of database", 8, 'F', kFilename,
     "Provide the name of a different database for Sondrix to use."},
    {"Quit program", 9, 'Q', kQuit, "Exit program and return to DOS prompt."},
}};
// clang-format on

constexpr Rect kMenuArea = {27, 9, 53, 17};
constexpr Rect kHelpLineArea = {1, 25, 80, 25};
constexpr Rect kRebuildArea = {20, 7, 60, 18};
constexpr Rect kErrorDialogArea = {23, 9, 58, 16};
// The rebuild's notice: as many text rows as it needs, centred on the screen.
constexpr int kNoticeLeft = 10, kNoticeRight = 71, kNoticeTextWidth = 58, kNoticeMiddleRow = 12;
constexpr std::uint16_t kRebuildHelpTopic = help::topic::kRebuildDatabase;

struct ErrorText {
  std::string_view header;
  std::array<std::string_view, 4> lines;
};
constexpr ErrorText kBrowseError = {" Browse Error ",
                                    {"Before you can browse, you must ", "first add at least one record to",
                                     "the database. It is not possible", "to browse an empty database.    "}};
constexpr ErrorText kPrintError = {" Print Error ",
                                   {"Before you can print, you", "must first either edit an",
                                    "existing record, or add a", "new record.              "}};

// Shows a built dialog until one of its buttons or Esc ends it.
void RunDialog(ui::Dialog& dialog) {
  const std::uint16_t status = dialog.Status();
  if (status != 0) FailScreenInit("Init error: ", status);
  ui::DialogCommands().SetHelpProc(help::ShowHelp);
  dialog.Draw();
  for (;;) {
    const ui::Command command = dialog.Process();
    if (command == ui::cmd::kSelect || command == ui::cmd::kQuit || command == ui::cmd::kError) break;
  }
  dialog.Erase();
}

void ShowErrorDialog(const ErrorText& text) {
  ui::Dialog dialog;
  const std::uint16_t status = dialog.Init(kErrorDialogArea, ui::CommonColours(), ui::kDialogColours, kWindowOptions);
  if (status != 0) FailScreenInit("Init error: ", status);
  dialog.Frame().SetExplodeDelay(ui::kExplodeDelay);
  dialog.Frame().AddHeader(text.header, ui::HeaderPos::kTopCentre);
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    dialog.AddCentredText(static_cast<int>(i) + 2, text.lines[i]);
  }
  dialog.AddButton("Cancel", 7, 8, 8, kDialogHelpTopic, ui::cmd::kQuit, true);
  dialog.AddButton("Help", 7, 20, 8, kDialogHelpTopic, ui::cmd::kHelp, false);
  RunDialog(dialog);
}

// What the database layer says while the rebuild runs (a stray save file,
// a database that was not rebuilt) would be written at the cursor and left
// on the menu; it is kept for a notice instead. A fatal end writes on the
// screen as before.
class KeptLines final : public tapedb::Reporter {
 public:
  explicit KeptLines(tapedb::Reporter& screen) : screen_(screen) {}
  void WriteLine(std::string_view line) override {
    if (fatal_) {
      screen_.WriteLine(line);
    } else {
      lines_.emplace_back(line);
    }
  }
  void ClearWindow() override {
    fatal_ = true;
    lines_.clear();
    screen_.ClearWindow();
  }
  void NormalCursor() override { screen_.NormalCursor(); }
  void EndProgram(int exit_code) override {
    for (const std::string& line : lines_) screen_.WriteLine(line);
    screen_.EndProgram(exit_code);
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  tapedb::Reporter& screen_;
  std::vector<std::string> lines_;
  bool fatal_ = false;
};

// The lines broken between words to the notice's width.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::string row;
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      const std::string word = line.substr(at, end - at);
      if (!row.empty() && row.size() + 1 + word.size() > static_cast<std::size_t>(kNoticeTextWidth)) {
        rows.push_back(row);
        row.clear();
      }
      row += (row.empty() ? "" : " ") + word;
      at = end + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// The kept lines in a dialog that stands until the user presses a key.
void ShowRebuildNotice(const std::vector<std::string>& lines) {
  const std::vector<std::string> rows = WrapLines(lines);
  const int height = static_cast<int>(rows.size()) + 4;
  const int top = kNoticeMiddleRow - height / 2;
  ui::Dialog dialog;
  const std::uint16_t status = dialog.Init({kNoticeLeft, top, kNoticeRight, top + height - 1}, ui::CommonColours(),
                                           ui::kDialogColours, kWindowOptions);
  if (status != 0) FailScreenInit("Init error: ", status);
  dialog.Frame().SetExplodeDelay(ui::kExplodeDelay);
  dialog.Frame().AddHeader(" Rebuild Utility ", ui::HeaderPos::kTopCentre);
  for (std::size_t i = 0; i < rows.size(); ++i) dialog.AddCentredText(static_cast<int>(i) + 2, rows[i]);
  dialog.AddButton("Ok", height - 1, (kNoticeRight - kNoticeLeft - 1 - 8) / 2 + 1, 8, kRebuildHelpTopic,
                   ui::cmd::kSelect, true);
  RunDialog(dialog);
}

void RebuildCommand() {
  ui::Window window;
  // The current text window: messages of the database layer written while
  // it runs appear inside it.
  const std::uint16_t status =
      window.Init(kRebuildArea, ui::CommonColours(), kWindowOptions | ui::window_option::kCurrent);
  if (status != 0) FailScreenInit("Init error: ", status);
  window.SetExplodeDelay(ui::kExplodeDelay);
  window.AddHeader(" Rebuild Utility ", ui::HeaderPos::kTopCentre);
  window.Draw();
  ui::SetCursorShape(ui::CursorShape::kHidden);
  const ui::Attr text = window.ColourOf(ui::pair::kText);
  const std::string name = std::string(config::PrinterSetup.DatabaseName.View());

  KeptLines kept(tapedb::CurrentReporter());
  tapedb::Reporter* const screen = tapedb::SetReporter(&kept);
  window.Write(1, 5, "     Closing data files.", text);
  ui::Refresh();
  tapedb::CloseTapeDatabase(tapedb::AfterClose::KeepHeld);
  window.Write(1, 6, "     Rebuilding data files. Please wait.", text);
  ui::Refresh();
  tapedb::RebuildTapeDatabase(name);
  window.Write(1, 7, "     Opening data files.", text);
  ui::Refresh();
  tapedb::OpenTapeDatabase(name);
  tapedb::SetReporter(screen);

  ui::SetCursorShape(ui::CursorShape::kNormal);
  window.Erase();
  if (!kept.Lines().empty()) ShowRebuildNotice(kept.Lines());
}

// Runs the command of an item; true when it was "Quit program". Commands
// whose screens are not here yet come straight back to the menu.
bool Dispatch(int key) {
  switch (key) {
    case kAdd:
      records::AddNewTape(CurrentTape);
      CanPrint = !records::EditCancelled;
      break;
    case kDelete:
      records::DeleteTapeBySearch(CurrentTape);
      CanPrint = false;
      break;
    case kUpdate:
      records::EditTapeBySearch(CurrentTape);
      CanPrint = !records::EditCancelled;
      break;
    case kBrowse:
      if (isam::UsedRecCount(tapedb::TapeFileblock) > 0) {
        browse::BrowseTapes(CurrentTape, CharsetFlag);
      } else {
        ShowErrorDialog(kBrowseError);
      }
      break;
    case kRebuild: RebuildCommand(); break;
    case kPrint:
      if (CanPrint) {
        print::PrintLabel(CurrentTape, CharsetFlag, config::PrinterSetup);
      } else {
        ShowErrorDialog(kPrintError);
      }
      break;
    case kConfigure:
      config::PrinterSetupScreen();
      CharsetFlag = config::PrinterSetup.IbmCharset != 0;
      break;
    case kFilename: config::DatabaseNameScreen(); break;
    case kQuit: return true;
    default: break;
  }
  return false;
}

// A one-row window for the description of the current menu item. Init must come before Show, and
// the caller draws and erases the window through window().
class HelpLine {
 public:
  void Init() {
    const std::uint16_t status = window_.Init(kHelpLineArea, ui::CommonColours(), 0);
    if (status != 0) FailScreenInit("Error initializing help line: ", status);
  }
  void Show(std::string_view text) {
    std::string line(text);
    // Blanks up to the full width wipe out the rest of a longer earlier text: "Add a new record to
    // the database." has 33 characters and gets 47 blanks. A text over 80 characters is cut.
    line.resize(static_cast<std::size_t>(kHelpLineArea.Width()), ' ');
    window_.Write(1, 1, line, kHelpLineAttr);
  }
  ui::Window& window() { return window_; }

 private:
  ui::Window window_;
};

}  // namespace

void RunMainMenu() {
  ui::ClearWindow();
  ui::Menu menu;
  const std::uint16_t status = menu.Init(kMenuArea, ui::CommonColours(), kWindowOptions, kMenuItems);
  if (status != 0) FailScreenInit("Error initializing menu: ", status);
  ui::Window& frame = menu.Frame();
  frame.SetFrame(ui::kDoubleFrame);
  frame.SetExplodeDelay(ui::kExplodeDelay);
  frame.AddHeader(" Sondrix 3.0 ", ui::HeaderPos::kTopCentre);
  frame.AddHeader(" <F1> Help ", ui::HeaderPos::kBottomRight);
  frame.AddHotSpot(ui::Corner::kBottomRight, 10, 4, ui::kHotSpotHelp);
  menu.SetErrorProc([] { ui::Bell(); });
  ui::CommandSet& commands = ui::MenuCommands();
  commands.SetHelpProc(help::ShowHelp);
  commands.SetKeyProc(help::HelpKeyHook);

  HelpLine help_line;
  help_line.Init();
  menu.SetItemChangeProc([&help_line](std::string_view text) { help_line.Show(text); });
  ui::ShowPointerIfMouse();
  help_line.window().Draw();
  menu.Draw();

  bool quit = false;
  while (!quit) {
    ui::SetCursorShape(ui::CursorShape::kHidden);
    const ui::Command command = menu.Process();
    if (command == ui::cmd::kSelect) {
      quit = Dispatch(menu.CurrentKey());
    } else if (command == ui::cmd::kClick || command == ui::cmd::kClickAlt) {
      if (frame.HotSpotUnderMouse() == ui::kHotSpotHelp) {
        help::ShowHelp(ui::kind::kMenu, &menu, static_cast<std::uint16_t>(menu.CurrentKey()));
      }
    }
  }
  menu.Erase();
  help_line.window().Erase();
  ui::HideMouse();
  ui::SetCursorShape(ui::CursorShape::kNormal);
}

}  // namespace shell
