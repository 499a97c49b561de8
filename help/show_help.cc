#include "help/show_help.h"

#include <string>

#include "help/help.h"
#include "help/paged_help_window.h"
#include "ui/commands.h"
#include "ui/keyboard.h"
#include "ui/textout.h"

namespace help {
namespace {

constexpr ui::Rect kHelpArea = {10, 3, 69, 20};
constexpr unsigned kHelpWindowOptions = ui::window_option::kFramed | ui::window_option::kShadow;

// A click on the frame's "<Esc>" or "<F1>" works as the key would: the key
// goes into the keyboard buffer for the next pass to read.
void PressHotSpotKey(PagedHelpWindow& window) {
  switch (window.Frame().HotSpotUnderMouse()) {
    case ui::kHotSpotQuit: ui::StuffKey(ui::key::kEsc); break;
    case ui::kHotSpotHelp: ui::StuffKey(ui::key::kF1); break;
    default: break;
  }
}

// Topics chosen from the index, one after another. True when help is done:
// Esc in the index ends it; Esc in a topic goes back to the topic asked for.
bool ShowChosenTopics(PagedHelpWindow& window) {
  for (;;) {
    switch (window.Process(window.ChosenTopic())) {
      case ui::cmd::kError: return true;
      case ui::cmd::kQuit: return window.IndexShown();
      case ui::cmd::kClick: PressHotSpotKey(window); break;
      default: break;
    }
  }
}

}  // namespace

void RunHelp(std::span<const HelpTopic> topics, std::uint8_t kind, std::uint16_t help_index) {
  PagedHelpWindow window;
  const std::uint16_t status = window.Init(kHelpArea, ui::CommonColours(), kHelpWindowOptions, topics);
  if (status != 0) {
    ui::WriteLine("Failed to Init PagedHelpWindow, Status = " + std::to_string(status));
    return;
  }
  ui::HelpCommands().SetMouse(true);
  window.Frame().SetExplodeDelay(ui::kExplodeDelay);
  // Menu items are keyed from 0, their topics from 1.
  const std::uint16_t topic = kind == ui::kind::kMenu ? static_cast<std::uint16_t>(help_index + 1) : help_index;

  window.Draw();
  bool done = false;
  while (!done) {
    switch (window.Process(topic)) {
      case ui::cmd::kQuit:
      case ui::cmd::kError: done = true; break;
      case ui::cmd::kSelect: done = ShowChosenTopics(window); break;
      case ui::cmd::kClick: PressHotSpotKey(window); break;
      default: break;
    }
  }
  window.Erase();
}

void ShowHelp(std::uint8_t kind, const void* /*object*/, std::uint16_t help_index) {
  RunHelp(HelpTopics(), kind, help_index);
}

}  // namespace help
