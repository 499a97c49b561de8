// What the program's entry screens share: the keys added to the toolkit's
// entry-screen command set, the footer's hot spots, the help and error
// procedures, and the loop that runs an entry screen to its end.
#pragma once

#include <functional>

#include "ui/ui.h"

namespace records {

// BindEditingKeys (records.h), and the mouse pointer and mouse support
// when there is a mouse.
void PrepareEntryScreens();

// The footer " <F1>Help  <F2>Accept  <Esc>Quit " at the bottom left, with
// its three hot spots.
void AddFooter(ui::Window& frame);

// The field-entry hook, the error routine (the bell only) and the help and
// key procedures of the shared command set.
void InstallFormProcedures(ui::EntryScreen& form, std::function<void(int field)> entry_hook);

enum class EntryOutcome { kQuit, kAccept };
// Processes the drawn form until the user leaves it (Esc, F4, the right
// button, "<Esc>") or accepts it (F2, "<F2>") and `confirm` agrees; "<F1>"
// shows help on the current field.
EntryOutcome RunEntryScreen(ui::EntryScreen& form, const std::function<bool()>& confirm);

}  // namespace records
