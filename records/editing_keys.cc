#include "records/editing_keys.h"

#include "help/help.h"
#include "records/records.h"

namespace records {
namespace {

constexpr ui::AttrPair kMousePointer = {0x4F, 0x70};

// An offset is the label's index in the AddFooter text plus one: "<F2>" starts at index 11, hence
// 12. Change text and offsets together.
struct HotSpot {
  int offset, width, code;
};
// Counted from the bottom-left corner: "<F1>", "<F2>", "<Esc>".
constexpr HotSpot kFooterHotSpots[] = {
    {2, 4, ui::kHotSpotHelp},
    {12, 4, ui::kHotSpotAccept},
    {24, 5, ui::kHotSpotQuit},
};

struct AddedKey {
  ui::Command command;
  std::uint16_t key;
};
constexpr AddedKey kAddedKeys[] = {
    {ui::cmd::kAccept, ui::key::kF2},
    {ui::cmd::kDeleteToEnd, ui::key::kF3},
    {ui::cmd::kQuit, ui::key::kF4},
    {ui::cmd::kClearField, ui::key::kF5},
};

}  // namespace

void BindEditingKeys() {
  ui::CommandSet& commands = ui::EntryCommands();
  for (const AddedKey& k : kAddedKeys) commands.AddCommand(k.command, k.key);
}

void PrepareEntryScreens() {
  BindEditingKeys();
  ui::CommandSet& commands = ui::EntryCommands();
  if (!ui::MousePresent()) return;
  ui::SetMousePointer(0x04, kMousePointer);
  ui::ShowMouse();
  commands.SetMouse(true);
}

void AddFooter(ui::Window& frame) {
  frame.AddHeader(" <F1>Help  <F2>Accept  <Esc>Quit ", ui::HeaderPos::kBottomLeft);
  for (const HotSpot& h : kFooterHotSpots) frame.AddHotSpot(ui::Corner::kBottomLeft, h.offset, h.width, h.code);
}

void InstallFormProcedures(ui::EntryScreen& form, std::function<void(int field)> entry_hook) {
  form.SetFieldEntryHook(std::move(entry_hook));
  form.SetErrorProc([] { ui::Bell(); });
  ui::CommandSet& commands = ui::EntryCommands();
  commands.SetHelpProc(help::ShowHelp);
  commands.SetKeyProc(help::HelpKeyHook);
}

EntryOutcome RunEntryScreen(ui::EntryScreen& form, const std::function<bool()>& confirm) {
  for (;;) {
    ui::Command command = form.Process();
    if (command == ui::cmd::kClick || command == ui::cmd::kClickAlt) {
      switch (form.Frame().HotSpotUnderMouse()) {
        case ui::kHotSpotQuit: command = ui::cmd::kQuit; break;
        case ui::kHotSpotAccept: command = ui::cmd::kAccept; break;
        case ui::kHotSpotHelp: help::ShowHelp(ui::kind::kEntryScreen, &form, form.CurrentHelp()); break;
        default: break;
      }
    }
    if (command == ui::cmd::kQuit) return EntryOutcome::kQuit;
    if (command == ui::cmd::kAccept && confirm()) return EntryOutcome::kAccept;
  }
}

}  // namespace records
