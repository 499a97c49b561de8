#include "ui/commands.h"

#include <algorithm>

#include "ui/keyboard.h"

namespace ui {
namespace {

using B = CommandSet::Binding;

// Every set: Esc quits, F1 asks for help, the mouse buttons.
// clang-format off
constexpr B kCommonKeys[] = {
    {key::kEsc, cmd::kQuit},           {key::kF1, cmd::kHelp},          {key::kLeftButton, cmd::kClick},
    {key::kRightButton, cmd::kQuit},   {key::kBothButtons, cmd::kHelp},
};
// clang-format on

// clang-format off
constexpr B kMenuKeys[] = {
    {key::kEnter, cmd::kSelect},     {key::kUp, cmd::kUp},           {key::kDown, cmd::kDown},
    {key::kHome, cmd::kHome},        {key::kEnd, cmd::kEnd},         {key::kPgUp, cmd::kPageUp},
    {key::kPgDn, cmd::kPageDown},    {key::kCtrlPgUp, cmd::kFirst},  {key::kCtrlPgDn, cmd::kLast},
};
// clang-format on

// clang-format off
constexpr B kEntryKeys[] = {
    {key::kEnter, cmd::kNextField},  {key::kTab, cmd::kNextField},    {key::kShiftTab, cmd::kPrevField},
    {key::kDown, cmd::kNextField},   {key::kUp, cmd::kPrevField},     {key::kLeft, cmd::kLeft},
    {key::kRight, cmd::kRight},      {key::kHome, cmd::kHome},        {key::kEnd, cmd::kEnd},
    {key::kCtrlLeft, cmd::kWordLeft}, {key::kCtrlRight, cmd::kWordRight}, {key::kBackspace, cmd::kBackspace},
    {key::kDel, cmd::kDeleteChar},   {key::kIns, cmd::kInsertToggle}, {key::kPgUp, cmd::kPageUp},
    {key::kPgDn, cmd::kPageDown},    {key::kCtrlPgUp, cmd::kFirst},   {key::kCtrlPgDn, cmd::kLast},
    {key::kCtrlEnter, cmd::kAccept}, {0x1519 /* Ctrl-Y */, cmd::kClearField},
};
// clang-format on

constexpr B kDialogKeys[] = {
    {key::kEnter, cmd::kSelect},     {key::kTab, cmd::kNextButton},  {key::kShiftTab, cmd::kPrevButton},
    {key::kRight, cmd::kNextButton}, {key::kDown, cmd::kNextButton}, {key::kLeft, cmd::kPrevButton},
    {key::kUp, cmd::kPrevButton},
};

// clang-format off
constexpr B kListKeys[] = {
    {key::kEnter, cmd::kSelect},     {key::kUp, cmd::kUp},           {key::kDown, cmd::kDown},
    {key::kHome, cmd::kHome},        {key::kEnd, cmd::kEnd},         {key::kPgUp, cmd::kPageUp},
    {key::kPgDn, cmd::kPageDown},    {key::kCtrlPgUp, cmd::kFirst},  {key::kCtrlPgDn, cmd::kLast},
};
// clang-format on

}  // namespace

CommandSet::CommandSet(std::uint8_t kind, std::span<const Binding> defaults, bool mouse)
    : kind_(kind), bindings_(std::begin(kCommonKeys), std::end(kCommonKeys)), mouse_(mouse) {
  // Defaults go in through AddCommand after the common keys, so a default for a key already there
  // takes its place instead of standing second, where the search would not reach it.
  for (const Binding& b : defaults) AddCommand(b.command, b.key);
}

bool CommandSet::AddCommand(Command command, std::uint16_t key) {
  auto it = std::find_if(bindings_.begin(), bindings_.end(), [key](const Binding& b) { return b.key == key; });
  if (it != bindings_.end()) {
    it->command = command;
  } else {
    bindings_.push_back({key, command});
  }
  return true;
}

Command CommandSet::CommandOf(std::uint16_t key) const {
  auto it = std::find_if(bindings_.begin(), bindings_.end(), [key](const Binding& b) { return b.key == key; });
  return it != bindings_.end() ? it->command : cmd::kNone;
}

bool CommandSet::CallHelp(const void* object, std::uint16_t index) const {
  // False tells the caller to hand kHelp back itself, as Dialog and EntryScreen do.
  if (!help_) return false;
  help_(kind_, object, index);
  return true;
}

CommandSet::Read CommandSet::ReadCommand() {
  for (;;) {
    const std::uint16_t k = ReadKey();
    if (key::IsMouseButton(k) && !mouse_) continue;
    Command command = CommandOf(k);
    if (key_proc_) key_proc_(*this, static_cast<int>(command), k);
    if (command == cmd::kNone && key::CharOf(k) != 0) command = cmd::kChar;
    return {command, k};
  }
}

CommandSet& MenuCommands() {
  static CommandSet set(kind::kMenu, kMenuKeys, true);
  return set;
}

CommandSet& EntryCommands() {
  // Starts with the mouse off; clicks reach EntryScreen once SetMouse(true) has been called on
  // this set.
  static CommandSet set(kind::kEntryScreen, kEntryKeys, false);
  return set;
}

CommandSet& DialogCommands() {
  static CommandSet set(kind::kDialog, kDialogKeys, true);
  return set;
}

CommandSet& PickListCommands() {
  static CommandSet set(kind::kPickList, kListKeys, true);
  return set;
}

CommandSet& HelpCommands() {
  static CommandSet set(kind::kHelpWindow, kListKeys, true);
  return set;
}

}  // namespace ui
