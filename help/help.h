// Help: the paged help window on the numbered help topics, and the F6 key.
// Every screen makes ShowHelp the help procedure of its command set, so F1,
// a Help button or a "<F1>" hot spot opens help on the topic of whatever
// has the focus; the main menu and the entry screens also install
// HelpKeyHook as their key procedure.
#pragma once

#include <cstdint>

#include "ui/commands.h"

namespace help {

// The request kind with which HelpKeyHook asks for help, and its topic.
inline constexpr std::uint8_t kHelpKeyKind = 100;
inline constexpr std::uint16_t kHelpKeyTopic = 30;

// Shows help topic help_index (help_index + 1 for a menu, kind 4, whose
// items are keyed from 0) in the help window, with the index of all topics
// a key away, and returns when the user closes it. The screen under the
// window is restored. When the window cannot be made, one line of plain
// text says so and the caller goes on. The object is not looked at.
void ShowHelp(std::uint8_t kind, const void* object, std::uint16_t help_index);

// A command set's key procedure: F6, when it is bound to no command, shows
// topic 30.
void HelpKeyHook(ui::CommandSet& set, int match, std::uint16_t key);

}  // namespace help
