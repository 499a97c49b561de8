// Inside the toolkit: the soft mouse pointer, a one-cell panel kept above
// all others while it shows.
#pragma once

#include <panel.h>

namespace ui::detail {

bool IsPointerPanel(const PANEL* panel);
void KeepPointerOnTop();
// The screen is going away: the pointer's panel with it.
void ForgetPointer();

}  // namespace ui::detail
