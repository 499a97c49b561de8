// Dialog boxes: a framed window with text lines and push buttons. The
// buttons are moved between with Tab and the arrows and chosen with Enter or
// a click; the chosen button's command ends the dialog, except a Help
// button, which asks the help procedure and leaves the dialog open.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/colours.h"
#include "ui/commands.h"
#include "ui/window.h"

namespace ui {

class Dialog {
 public:
  Dialog();
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  std::uint16_t Init(Rect inner, const ColourSet& colours, const DialogColourSet& dialog_colours,
                     unsigned window_options);
  // 0, or the first error met since Init (a text or button outside).
  std::uint16_t Status() const;
  Window& Frame();

  // A text line at a column of the inner area.
  void AddText(int row, int col, std::string_view cp437);
  // A text line centred on the inner width: column (width - length) div 2 + 1.
  void AddCentredText(int row, std::string_view cp437);
  void AddButton(std::string_view name, int row, int col, int width, std::uint16_t help, Command command,
                 bool is_default);

  void Draw();
  // Runs until a button's command (not kHelp while a help procedure is
  // set), kQuit for Esc, kClick for a click outside the buttons.
  Command Process();
  void Erase();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
