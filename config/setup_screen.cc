#include "config/setup_screen.h"

#include <cstdint>

#include "help/help.h"
#include "platform/pause.h"
#include "records/records.h"
#include "ui/ui.h"

namespace config::detail {
namespace {

constexpr unsigned kWindowOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;
constexpr int kExplodeDelay = 15;
constexpr ui::AttrPair kMousePointer = {0x4F, 0x70};
constexpr ui::AttrPair kTextAttr = {0x31, 0x07};
constexpr std::uint32_t kMessagePause = platform::PauseStepsPerSecond;

// The footer on the bottom frame and its three hot spots, counted from the
// bottom-left corner.
constexpr std::string_view kFooter = " <F1>Help  <F2>Accept  <Esc>Quit ";
struct FooterSpot {
  int offset, width, code;
};
constexpr FooterSpot kFooterSpots[] = {
    {2, 4, ui::kHotSpotHelp},     // "<F1>"
    {12, 4, ui::kHotSpotAccept},  // "<F2>"
    {24, 5, ui::kHotSpotQuit},    // "<Esc>"
};

// The entry screens' shared command set: F2 accepts, help on F1 and F6,
// and the mouse when there is one. Binding them again does no harm.
void PrepareEntryCommands() {
  ui::CommandSet& commands = ui::EntryCommands();
  commands.AddCommand(ui::cmd::kAccept, ui::key::kF2);
  commands.SetHelpProc(help::ShowHelp);
  commands.SetKeyProc(help::HelpKeyHook);
  // A pick list opened from a field asks for help on that field.
  ui::PickListCommands().SetHelpProc(help::ShowHelp);
  if (ui::MousePresent()) {
    ui::SetMousePointer(0x04, kMousePointer);
    ui::ShowMouse();
    commands.SetMouse(true);
  }
}

void BuildSetupScreen(ui::EntryScreen& form, ui::Rect inner, AddSetupContents add_contents) {
  std::uint16_t status = form.Init(inner, ui::CommonColours(), kWindowOptions);
  if (status != 0) ui::FailScreenInit("Error initializing entry screen: ", status);
  ui::Window& frame = form.Frame();
  frame.SetFrame(ui::kDoubleFrame);
  frame.SetExplodeDelay(kExplodeDelay);
  frame.AddHeader(kFooter, ui::HeaderPos::kBottomLeft);
  for (const FooterSpot& spot : kFooterSpots) {
    frame.AddHotSpot(ui::Corner::kBottomLeft, spot.offset, spot.width, spot.code);
  }
  form.SetOptions(ui::entry_option::kWrap);
  add_contents(form);
  status = form.Layout();
  if (status != 0) ui::FailScreenInit("Error initializing entry screen: ", status);
}

// Runs the screen until it is accepted and confirmed (true) or left (false).
bool RunUntilDone(ui::EntryScreen& form) {
  for (;;) {
    const ui::Command command = form.Process();
    if (command == ui::cmd::kQuit) return false;
    if (command == ui::cmd::kAccept && records::ConfirmFinishedEditing()) return true;
    if (command != ui::cmd::kClick && command != ui::cmd::kClickAlt) continue;
    switch (form.Frame().HotSpotUnderMouse()) {
      case ui::kHotSpotQuit: return false;
      case ui::kHotSpotHelp: help::ShowHelp(ui::kind::kEntryScreen, &form, form.CurrentHelp()); break;
      case ui::kHotSpotAccept:
        if (records::ConfirmFinishedEditing()) return true;
        break;
      default: break;
    }
  }
}

}  // namespace

ScreenMessages::ScreenMessages() : first_(ui::WrittenLines().size()), read_(first_) {}

void ScreenMessages::LetRead() {
  if (ui::WrittenLines().size() == read_) return;
  ui::Refresh();
  platform::Pause(kMessagePause);
  read_ = ui::WrittenLines().size();
}

void ScreenMessages::ClearAway() {
  LetRead();
  if (read_ != first_) ui::ClearWindow();
}

void AddSetupTexts(ui::EntryScreen& form, int first_row, std::span<const std::string_view> lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    form.AddText(first_row + static_cast<int>(i), kSetupTextCol, lines[i], kTextAttr);
  }
}

SettingsBlock RunSetupScreen(ui::Rect inner, AddSetupContents add_contents) {
  const SettingsBlock backup = PrinterSetup;
  // The menu that called shows its pointer while it runs.
  const bool pointer_shown = ui::MouseShown();
  ui::ClearWindow();
  PrepareEntryCommands();
  bool accepted = false;
  {
    ui::EntryScreen form;
    BuildSetupScreen(form, inner, add_contents);
    form.Draw();
    accepted = RunUntilDone(form);
    form.Erase();
    if (!pointer_shown) ui::HideMouse();
  }
  if (!accepted) PrinterSetup = backup;
  return backup;
}

}  // namespace config::detail
