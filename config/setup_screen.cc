#include "config/setup_screen.h"

#include <cstdint>

#include "help/help.h"
#include "platform/pause.h"
#include "ui/ui.h"

namespace config::detail {
namespace {

constexpr unsigned kWindowOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;
constexpr ui::AttrPair kTextAttr = {0x31, 0x07};
constexpr std::uint32_t kMessagePause = platform::PauseStepsPerSecond;

// The entry screens' shared command sets, help on F1 and F6, and the
// mouse when there is one; a pick list opened from a field asks for help on
// that field.
void PrepareEntryCommands() {
  ui::PrepareEntryScreens(help::ShowHelp, help::HelpKeyHook);
  ui::PickListCommands().SetHelpProc(help::ShowHelp);
}

void BuildSetupScreen(ui::EntryScreen& form, ui::Rect inner, AddSetupContents add_contents) {
  std::uint16_t status = form.Init(inner, ui::CommonColours(), kWindowOptions);
  if (status != 0) ui::FailScreenInit("Error initializing entry screen: ", status);
  ui::Window& frame = form.Frame();
  frame.SetFrame(ui::kDoubleFrame);
  frame.SetExplodeDelay(ui::kExplodeDelay);
  ui::AddEntryFooter(frame);
  form.SetOptions(ui::entry_option::kWrap);
  add_contents(form);
  status = form.Layout();
  if (status != 0) ui::FailScreenInit("Error initializing entry screen: ", status);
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
    const auto confirm = [] { return ui::ConfirmFinishedEditing(help::topic::kDialogButtons); };
    accepted = ui::RunEntryScreen(form, confirm) == ui::EntryOutcome::kAccept;
    form.Erase();
    if (!pointer_shown) ui::HideMouse();
  }
  if (!accepted) PrinterSetup = backup;
  return backup;
}

}  // namespace config::detail
