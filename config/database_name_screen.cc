// "Filename of database": the base name of the database files on one entry
// screen bound to PrinterSetup, and the switch to the database of a new
// name once the screen is accepted.
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/screens.h"
#include "config/setup_screen.h"
#include "help/help.h"
#include "tapedb/tapedb.h"
#include "ui/screen.h"
#include "ui/textout.h"

namespace config {
namespace {

constexpr ui::Rect kArea = {6, 5, 71, 17};

constexpr std::string_view kIntro[] = {
    "Please enter the filename that you would like to use for saving",
    "the data. Do not include the extension. You may use up to 8",
    "characters.",
};

constexpr std::string_view kNamePrompt = "Filename";
constexpr int kNameRow = 7, kPromptCol = 24, kNameCol = 33, kNameHelp = help::topic::kDatabaseName;
// Any character: the engine's own rules decide what a name means.
constexpr std::string_view kNamePicture = "XXXXXXXX";
static_assert(kNamePicture.size() == DatabaseBaseName::Capacity);

void AddContents(ui::EntryScreen& form) {
  detail::AddSetupTexts(form, 1, kIntro);
  form.AddTextField(kNamePrompt, kNameRow, kPromptCol, kNameRow, kNameCol, DatabaseBaseName::Capacity, kNamePicture,
                    kNameHelp, PrinterSetup.DatabaseName.Bytes());
}

// Held until the new database is open: the old one may have to open again.
void CloseOldDatabase() {
  if (tapedb::CloseTapeDatabase(tapedb::AfterClose::KeepHeld)) return;
  ui::ClearWindow();
  ui::WriteLine("Error closing data and index files");
  std::exit(0);
}

bool Blank(std::string_view name) { return name.find_first_not_of(' ') == std::string_view::npos; }

// The new name is saved only once its database is open: a name whose files
// can be neither opened nor created must not end every later start too.
// An empty name would make files with no name at all (".DAT"): it is not
// tried, and the old database stays open.
void SwitchDatabase(const DatabaseBaseName& previous) {
  detail::ScreenMessages messages;
  if (Blank(PrinterSetup.DatabaseName.View())) {
    ui::WriteLine("A database needs a filename; " + std::string(previous.View()) + " stays open.");
    PrinterSetup.DatabaseName = previous;
    messages.ClearAway();
    return;
  }
  CloseOldDatabase();
  if (tapedb::TryOpenTapeDatabase(PrinterSetup.DatabaseName.View())) {
    SaveSettings();
  } else {
    messages.LetRead();
    PrinterSetup.DatabaseName = previous;
    tapedb::OpenTapeDatabase(previous.View());
  }
  messages.ClearAway();
}

}  // namespace

void DatabaseNameScreen() {
  const SettingsBlock before = detail::RunSetupScreen(kArea, AddContents);
  if (tapedb::SameText(PrinterSetup.DatabaseName, before.DatabaseName)) return;
  SwitchDatabase(before.DatabaseName);
}

}  // namespace config
