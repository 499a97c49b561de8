// The text-mode window toolkit: the 80 x 25 screen with attribute bytes and
// code page 437 text, PC key codes and the mouse, framed windows, menus,
// entry screens, pick lists and dialog boxes, each created with an inner
// area and a colour set, drawn, processed until it hands back a command,
// erased and disposed of.
#pragma once

#include "ui/colours.h"
#include "ui/commands.h"
#include "ui/dialog.h"
#include "ui/entry.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/picklist.h"
#include "ui/screen.h"
#include "ui/status.h"
#include "ui/textout.h"
#include "ui/window.h"
