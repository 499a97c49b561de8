// Entry screens: a window holding fixed texts and input fields. A form
// taller than its window scrolls. Fields are bound to counted strings (a
// length byte followed by the character bytes, N + 1 bytes for N
// characters): the screen shows their values when it runs and stores what
// was typed when a field is left and when the screen hands back a command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/colours.h"
#include "ui/commands.h"
#include "ui/window.h"

namespace ui {

namespace entry_option {
inline constexpr unsigned kWrap = 0x01;         // past the last field to the first and back
inline constexpr unsigned kAutoAdvance = 0x02;  // a field typed full moves on to the next
// Any key ends the processing once it has been handled.
inline constexpr unsigned kEndAfterKey = 0x04;
}  // namespace entry_option

// Steps a choice field's value (a counted string) by +1 or -1.
using ChoiceStepper = std::function<void(std::span<std::uint8_t> value, int field, int step)>;

class EntryScreen {
 public:
  EntryScreen();
  ~EntryScreen();
  EntryScreen(const EntryScreen&) = delete;
  EntryScreen& operator=(const EntryScreen&) = delete;

  // form_rows and form_cols of 0 take the inner area's size; more rows than
  // the inner area has make a scrolling form.
  std::uint16_t Init(Rect inner, const ColourSet& colours, unsigned window_options, int form_rows = 0,
                     int form_cols = 0);
  // 0, or the first error met since Init (a text or field off the form).
  std::uint16_t Status() const;
  Window& Frame();
  void SetOptions(unsigned entry_options);

  // Rows and columns below are 1-based positions on the form.
  void AddText(int row, int col, std::string_view cp437, AttrPair attr);
  // A line element: first character, middle characters, last character.
  void AddLine(int row, int col, int length, std::uint8_t first, std::uint8_t middle, std::uint8_t last, AttrPair attr);
  // Fields return their number, counted from 0 in the order they are added.
  // A picture has one character per position: 'X' any character, '9' a
  // digit, '!' any character turned to upper case.
  int AddTextField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, int width,
                   std::string_view picture, std::uint16_t help, std::span<std::uint8_t> bound);
  // Stepped by "+" and space (+1) and "-" (-1); nothing else is typed.
  int AddChoiceField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, int width,
                     std::uint16_t help, std::span<std::uint8_t> bound, ChoiceStepper stepper);
  // Shows Y or N; bound to a byte that is 1 for yes, 0 for no.
  int AddYesNoField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, std::uint16_t help,
                    std::uint8_t& bound);
  // Filled from a pick list that opens from the field (space, a typed
  // character, or a click), starting on the item equal to the value.
  int AddPickField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, int width,
                   std::uint16_t help, std::span<std::uint8_t> bound, Rect list_inner, std::vector<std::string> choices,
                   int item_width);

  // The order in which the fields are visited; moving back follows it
  // backwards. Without it, fields are visited in the order they were added.
  void SetFieldOrder(std::span<const int> order);
  // Run each time the cursor enters a field, with the field's number.
  void SetFieldEntryHook(std::function<void(int field)> hook);
  // Called for every editing error; sounds the bell unless replaced.
  void SetErrorProc(std::function<void()> proc);

  // Lays the form out; Draw does it when it has not been done. Returns the
  // status.
  std::uint16_t Layout();
  void Draw();
  // Runs until a command: kAccept (done), kQuit, kClick (a click the
  // screen did not use), kHelp (without a help procedure), or with
  // kEndAfterKey the command of the first key.
  Command Process();
  void Erase();

  std::uint16_t CurrentHelp() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- What the program's entry screens share ---------------------------------

// The keys every entry screen adds to the entry command set: F2 accept, F3
// delete to the end of the field, F4 quit, F5 clear the field. Adding them
// again does no harm.
void BindEditingKeys();

// Readies the shared command sets for an entry screen: its keys, `help` for
// help asked in the screen and in the dialogs it opens, `key` on every key
// read, and the mouse with the program's pointer when there is one.
void PrepareEntryScreens(CommandSet::HelpProc help, CommandSet::KeyProc key);

// The footer " <F1>Help  <F2>Accept  <Esc>Quit " at the bottom left, with
// its three hot spots.
void AddEntryFooter(Window& frame);

// The " Confirmation " dialog every entry screen shows before its values
// are taken: true for Ok, false for Cancel or Esc; Help shows help topic
// `button_help` and the dialog stays. Ends the program ("Init error: " and
// the status) when the dialog cannot be made.
bool ConfirmFinishedEditing(std::uint16_t button_help);

enum class EntryOutcome { kQuit, kAccept };
// Processes the drawn form until the user leaves it (Esc, F4, the right
// button, "<Esc>") or accepts it (F2, "<F2>") and `confirm` agrees; "<F1>"
// shows help on the current field.
EntryOutcome RunEntryScreen(EntryScreen& form, const std::function<bool()>& confirm);

}  // namespace ui
