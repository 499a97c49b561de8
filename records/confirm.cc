// The " Confirmation " dialog: asked before an entry screen's values are
// taken, so that F2 pressed by mistake keeps the user in the form.
#include <string>

#include "help/help.h"
#include "records/records.h"
#include "ui/ui.h"

namespace records {
namespace {

constexpr ui::Rect kDialogArea = {21, 8, 59, 15};
constexpr unsigned kDialogOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;
constexpr int kExplodeDelay = 15;
constexpr std::uint16_t kButtonHelp = 33;

struct Button {
  std::string_view name;
  int col;
  ui::Command command;
  bool is_default;
};
constexpr Button kButtons[] = {
    {"Ok", 4, ui::cmd::kSelect, true},
    {"Cancel", 16, ui::cmd::kQuit, false},
    {"Help", 28, ui::cmd::kHelp, false},
};
constexpr int kButtonRow = 6;
constexpr int kButtonWidth = 8;

}  // namespace

bool ConfirmFinishedEditing() {
  ui::Dialog dialog;
  const std::uint16_t status = dialog.Init(kDialogArea, ui::CommonColours(), ui::kDialogColours, kDialogOptions);
  if (status != ui::status::kOk) ui::FailScreenInit("Init error: ", status);
  dialog.Frame().SetExplodeDelay(kExplodeDelay);
  dialog.Frame().AddHeader(" Confirmation ", ui::HeaderPos::kTopCentre);
  // The second line is padded to the first's length so both start in one column.
  dialog.AddCentredText(3, "Please confirm that you have");
  dialog.AddCentredText(4, "finished editing.           ");
  for (const Button& b : kButtons) {
    dialog.AddButton(b.name, kButtonRow, b.col, kButtonWidth, kButtonHelp, b.command, b.is_default);
  }
  if (dialog.Status() != ui::status::kOk) ui::FailScreenInit("Init error: ", dialog.Status());
  ui::DialogCommands().SetHelpProc(help::ShowHelp);
  dialog.Draw();
  ui::Command command = ui::cmd::kNone;
  do {
    command = dialog.Process();
  } while (command != ui::cmd::kSelect && command != ui::cmd::kQuit && command != ui::cmd::kError);
  dialog.Erase();
  return command == ui::cmd::kSelect;
}

}  // namespace records
