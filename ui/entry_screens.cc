// What the program's entry screens share: their keys, their footer and its
// hot spots, the confirmation before their values are taken, and the loop
// that runs one to its outcome.
#include <string_view>

#include "ui/commands.h"
#include "ui/dialog.h"
#include "ui/entry.h"
#include "ui/keyboard.h"
#include "ui/status.h"
#include "ui/textout.h"
#include "ui/window.h"

namespace ui {
namespace {

struct AddedKey {
  Command command;
  std::uint16_t key;
};
constexpr AddedKey kAddedKeys[] = {
    {cmd::kAccept, key::kF2},
    {cmd::kDeleteToEnd, key::kF3},
    {cmd::kQuit, key::kF4},
    {cmd::kClearField, key::kF5},
};

constexpr std::string_view kFooter = " <F1>Help  <F2>Accept  <Esc>Quit ";
struct HotSpot {
  int offset, width, code;
};
// Counted from the bottom-left corner: "<F1>", "<F2>", "<Esc>".
constexpr HotSpot kFooterHotSpots[] = {
    {2, 4, kHotSpotHelp},
    {12, 4, kHotSpotAccept},
    {24, 5, kHotSpotQuit},
};

constexpr Rect kConfirmArea = {21, 8, 59, 15};
constexpr unsigned kConfirmOptions = window_option::kFramed | window_option::kShadow | window_option::kExplode;
struct Button {
  std::string_view name;
  int col;
  Command command;
  bool is_default;
};
constexpr Button kConfirmButtons[] = {
    {"Ok", 4, cmd::kSelect, true},
    {"Cancel", 16, cmd::kQuit, false},
    {"Help", 28, cmd::kHelp, false},
};
constexpr int kConfirmButtonRow = 6;
constexpr int kConfirmButtonWidth = 8;

}  // namespace

void BindEditingKeys() {
  CommandSet& commands = EntryCommands();
  for (const AddedKey& k : kAddedKeys) commands.AddCommand(k.command, k.key);
}

void PrepareEntryScreens(CommandSet::HelpProc help, CommandSet::KeyProc key) {
  BindEditingKeys();
  CommandSet& commands = EntryCommands();
  commands.SetHelpProc(help);
  commands.SetKeyProc(std::move(key));
  DialogCommands().SetHelpProc(std::move(help));
  if (ShowPointerIfMouse()) commands.SetMouse(true);
}

void AddEntryFooter(Window& frame) {
  frame.AddHeader(kFooter, HeaderPos::kBottomLeft);
  for (const HotSpot& h : kFooterHotSpots) frame.AddHotSpot(Corner::kBottomLeft, h.offset, h.width, h.code);
}

bool ConfirmFinishedEditing(std::uint16_t button_help) {
  Dialog dialog;
  const std::uint16_t init = dialog.Init(kConfirmArea, CommonColours(), kDialogColours, kConfirmOptions);
  if (init != status::kOk) FailScreenInit("Init error: ", init);
  dialog.Frame().SetExplodeDelay(kExplodeDelay);
  dialog.Frame().AddHeader(" Confirmation ", HeaderPos::kTopCentre);
  // The second line is padded to the first's length so both start in one column.
  dialog.AddCentredText(3, "Please confirm that you have");
  dialog.AddCentredText(4, "finished editing.           ");
  for (const Button& b : kConfirmButtons) {
    dialog.AddButton(b.name, kConfirmButtonRow, b.col, kConfirmButtonWidth, button_help, b.command, b.is_default);
  }
  if (dialog.Status() != status::kOk) FailScreenInit("Init error: ", dialog.Status());
  dialog.Draw();
  Command command = cmd::kNone;
  do {
    command = dialog.Process();
  } while (command != cmd::kSelect && command != cmd::kQuit && command != cmd::kError);
  dialog.Erase();
  return command == cmd::kSelect;
}

EntryOutcome RunEntryScreen(EntryScreen& form, const std::function<bool()>& confirm) {
  for (;;) {
    Command command = form.Process();
    if (command == cmd::kClick || command == cmd::kClickAlt) {
      switch (form.Frame().HotSpotUnderMouse()) {
        case kHotSpotQuit: command = cmd::kQuit; break;
        case kHotSpotAccept: command = cmd::kAccept; break;
        case kHotSpotHelp: EntryCommands().CallHelp(&form, form.CurrentHelp()); break;
        default: break;
      }
    }
    if (command == cmd::kQuit) return EntryOutcome::kQuit;
    if (command == cmd::kAccept && confirm()) return EntryOutcome::kAccept;
  }
}

}  // namespace ui
