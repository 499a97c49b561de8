// A test-only program that shows one toolkit component at a time, chosen by
// the first argument, and reports what the component hands back on a
// report row, so that tests can drive it through a terminal emulator.
#include <curses.h>
#include <panel.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/quick/quick_program.h"
#include "ui/ui.h"

namespace {

using ui::Rect;

// Besides the frame and the shadow this turns on the exploding option, which the name does not
// mention.
constexpr unsigned kFramedShadowed =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;

// Where Report writes. MenuScenario and TitleForm move it to row 1, and RunForm narrows it to
// columns 10-38, so that the field number in columns 1-9 is not overwritten.
int report_row = 25;
int report_col = 1;
int report_width = 38;

// Reports go to the report row in plain light grey.
void ReportAt(int col, int width, std::string_view text) {
  // Padding with blanks wipes what is left of a longer earlier report, and text longer than the
  // width is cut off. Without the padding, "key 1051" after a longer line would keep that line's
  // tail and no longer match what a test waits for.
  std::string line(text);
  line.resize(static_cast<std::size_t>(width), ' ');
  ui::WriteAt(col, report_row, line, 0x07);
  ui::Refresh();
}

void Report(std::string_view text) { ReportAt(report_col, report_width, text); }

// Pads to at least four digits, so a capital Q, 0x51 with scan code 0x10, reads "1051". The buffer
// takes seven digits and the ending null.
std::string Hex(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value);
  return buf;
}

void ReportHelpRequests() {
  auto report = [](std::uint8_t kind, const void*, std::uint16_t index) {
    Report("help kind=" + std::to_string(kind) + " index=" + std::to_string(index));
  };
  for (ui::CommandSet* set :
       {&ui::MenuCommands(), &ui::EntryCommands(), &ui::DialogCommands(), &ui::PickListCommands()}) {
    set->SetHelpProc(report);
  }
}

// Background rows of letters, so that shadows and restoring show.
void PaintBackground() {
  // Rows 1 and 25 stay free for reports. The letter depends on column plus row, so the pattern
  // moves by one per row: row 2 starts with 'd' (1 + 2 = 3) and row 3 with 'e'. A cell restored
  // from the wrong row therefore shows.
  for (int row = 2; row <= 24; ++row) {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>('a' + (col + row) % 26);
    ui::WriteAt(1, row, text, 0x17);
  }
}

// Reports every key until 'Q': its code, and for a click the cell and the
// hot spot code under it in each window given.
void EchoKeys(std::span<ui::Window* const> windows, const std::function<bool(std::uint16_t)>& extra = {}) {
  // The quit test comes before the extra handler, so a handler cannot swallow Q. A handler that
  // returns true has dealt with the key itself, and no report follows. An empty handler is
  // skipped.
  for (;;) {
    const std::uint16_t k = ui::ReadKey();
    // The low byte is the character, so this matches 0x1051, the capital letter. A small q has
    // another low byte and is reported like other keys.
    if (k == 'Q' + 0x1000) return;  // scan code of Q is 10h
    if (extra && extra(k)) continue;
    std::string line = "key " + Hex(k);
    if (ui::key::IsMouseButton(k)) {
      line += " at " + std::to_string(ui::MouseCol()) + "," + std::to_string(ui::MouseRow());
      // The codes follow in the order of the windows passed in, one number per window, so a test
      // can tell by position which window was hit.
      for (ui::Window* w : windows) line += " " + std::to_string(w->HotSpotUnderMouse());
    }
    Report(line);
  }
}

int Frames() {
  PaintBackground();
  ui::Window a;
  if (a.Init({11, 4, 40, 10}, ui::CommonColours(), kFramedShadowed) != 0) return 2;
  a.SetExplodeDelay(15);
  for (auto [text, pos] : {std::pair{" TL ", ui::HeaderPos::kTopLeft},
                           {" TC ", ui::HeaderPos::kTopCentre},
                           {" TR ", ui::HeaderPos::kTopRight},
                           {" BL ", ui::HeaderPos::kBottomLeft},
                           {" BC ", ui::HeaderPos::kBottomCentre},
                           {" BR ", ui::HeaderPos::kBottomRight}}) {
    a.AddHeader(text, pos);
  }
  a.AddHotSpot(ui::Corner::kBottomLeft, 2, 2, ui::kHotSpotHelp);
  a.AddHotSpot(ui::Corner::kBottomRight, 3, 2, ui::kHotSpotQuit);
  a.AddHotSpot(ui::Corner::kTopRight, 3, 2, ui::kHotSpotAccept);
  a.AddScrollBar(ui::Edge::kRight, 2, 0, 59);
  a.SetSlider(ui::Edge::kRight, 59);
  a.Draw();
  a.Write(2, 2, "inside A", a.ColourOf(ui::pair::kText));

  ui::Window b;
  if (b.Init({46, 14, 75, 20}, ui::CommonColours(), kFramedShadowed) != 0) return 2;
  b.SetFrame(ui::kDoubleFrame);
  b.AddHeader(" Double ", ui::HeaderPos::kTopCentre);
  b.AddScrollBar(ui::Edge::kBottom, 2, 0, 124);
  b.Draw();
  ui::Window* windows[] = {&a, &b};
  EchoKeys(windows, [&](std::uint16_t k) {
    switch (ui::key::CharOf(k)) {
      case 'e': b.Erase(); return true;
      case 'd': b.Draw(); return true;
      case 'v': Report("bar " + std::to_string(b.BarValueUnderMouse(ui::Edge::kBottom))); return true;
      default: return false;
    }
  });
  return 0;
}

int Keys() {
  EchoKeys({});
  return 0;
}

// Lays the 256 byte values out in a 16 by 16 grid: byte 0xDB, 219, goes to column 5 + 11 = 16 and
// row 3 + 13 = 16.
int Glyphs() {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // The length of one is given explicitly so that byte 0 is written as a character instead of
    // ending the string.
    ui::WriteAt(5 + b % 16, 3 + b / 16, std::string_view(&c, 1), 0x07);
  }
  EchoKeys({});
  return 0;
}

int Colours() {
  // The attribute grid uses the same arithmetic as the glyph grid, and the test repeats it, so
  // both must change together: 0x1E, 30, goes to column 19, row 4. The colour pairs below are
  // counted from 1, so pair 1 stands in column 5.
  for (int a = 0; a < 256; ++a) ui::WriteAt(5 + a % 16, 3 + a / 16, "A", static_cast<ui::Attr>(a));
  for (int p = 1; p <= 31; ++p) ui::WriteAt(4 + p, 21, "#", ui::Pick(ui::kCommonColours[p]));
  for (int p = 1; p <= 11; ++p) ui::WriteAt(4 + p, 22, "#", ui::Pick(ui::kDialogColours[p]));
  // Written after the grids, so a test that has seen this report can read the cells at once.
  Report(ui::Monochrome() ? "mono" : "colour");
  EchoKeys({});
  return 0;
}

// The fourth value is the key that CurrentKey hands back, and it does not follow the item's
// position: MenuScenario leaves on 8, "Quit program", and clears the screen on 5, "Print label".
// The empty help text of the third item makes the help line blank.
constexpr std::array<ui::MenuItem, 4> kItems = {{
    {"Add a new record", 1, 'A', 0, "Add a new record to the database."},
    {"Delete an existing record", 2, 'D', 1, "Delete a record from the database."},
    {"Print label", 3, 'P', 5, ""},
    {"Quit program", 4, 'Q', 8, "Exit program and return to DOS prompt."},
}};

int MenuScenario() {
  report_row = 1;
  ui::Window help_line;
  if (help_line.Init({1, 25, 80, 25}, ui::CommonColours(), 0) != 0) return 2;
  help_line.Draw();
  ui::Menu menu;
  const std::uint16_t status = menu.Init({27, 9, 53, 12}, ui::CommonColours(), kFramedShadowed, kItems);
  if (status != 0) {
    Report("Error initializing menu: " + std::to_string(status));
    return 1;
  }
  menu.Frame().SetFrame(ui::kDoubleFrame);
  menu.Frame().AddHeader(" Sondrix 3.0 ", ui::HeaderPos::kTopCentre);
  menu.Frame().AddHeader(" <F1> Help ", ui::HeaderPos::kBottomRight);
  menu.Frame().AddHotSpot(ui::Corner::kBottomRight, 10, 4, ui::kHotSpotHelp);
  menu.SetItemChangeProc([&](std::string_view help) {
    std::string line(help);
    line.resize(80, ' ');
    help_line.Write(1, 1, line, ui::AttrPair{0x1E, 0x07});
  });
  ui::SetMousePointer(0x04, ui::CommonColours()[ui::pair::kMouse]);
  ui::ShowMouse();
  menu.Draw();
  for (;;) {
    const ui::Command command = menu.Process();
    if (command == ui::cmd::kSelect && menu.CurrentKey() == 8) return 0;
    std::string line =
        "command " + std::to_string(static_cast<int>(command)) + " key " + std::to_string(menu.CurrentKey());
    if (command == ui::cmd::kClick) line += " spot " + std::to_string(menu.Frame().HotSpotUnderMouse());
    Report(line);
    if (command == ui::cmd::kSelect && menu.CurrentKey() == 5) {
      // A command screen clears the whole screen; the menu must come back.
      ui::SetTextAttr(0x17);
      ui::ClearWindow();
    }
  }
}

int DialogScenario() {
  PaintBackground();
  ui::Dialog dialog;
  if (dialog.Init({21, 8, 59, 15}, ui::CommonColours(), ui::kDialogColours, kFramedShadowed) != 0) return 2;
  dialog.Frame().AddHeader(" Confirmation ", ui::HeaderPos::kTopCentre);
  dialog.AddCentredText(3, "Please confirm that you have");
  dialog.AddCentredText(4, "finished editing.           ");
  dialog.AddButton("Ok", 6, 4, 8, 33, ui::cmd::kSelect, true);
  dialog.AddButton("Cancel", 6, 16, 8, 33, ui::cmd::kQuit, false);
  dialog.AddButton("Help", 6, 28, 8, 33, ui::cmd::kHelp, false);
  if (dialog.Status() != 0) return 2;
  dialog.Draw();
  for (int n = 1;; ++n) {
    const ui::Command command = dialog.Process();
    Report("result " + std::to_string(n) + ": " + std::to_string(static_cast<int>(command)));
  }
}

int PickListScenario() {
  PaintBackground();
  const std::vector<std::string> ports = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  ui::PickList list;
  if (list.Init({55, 5, 60, 10}, ui::CommonColours(), kFramedShadowed, ports, 5) != 0) return 2;
  list.SetChoice(2);
  list.SetHelpIndex(11);
  list.Draw();
  for (int n = 1;; ++n) {
    const ui::Command command = list.Process();
    Report("result " + std::to_string(n) + ": " + std::to_string(static_cast<int>(command)) + " " +
           ports[static_cast<std::size_t>(list.Choice())]);
  }
}

// Provokes two refusals and reports both numbers: the window ends at column 85 on a screen of 80,
// and the menu has two inner rows, 9 and 10, for four items. The screen stays up until Q so that
// the report can be read.
int Fail() {
  ui::Window w;
  const std::uint16_t off = w.Init({70, 20, 85, 24}, ui::CommonColours(), kFramedShadowed);
  ui::Menu menu;
  const std::uint16_t bad = menu.Init({27, 9, 53, 10}, ui::CommonColours(), kFramedShadowed, kItems);
  Report("window " + std::to_string(off) + " menu " + std::to_string(bad));
  EchoKeys({});
  return 0;
}

// Plain text lines while the screen is up; they are written again on the
// normal terminal when the screen ends.
int TextOut() {
  // The two pieces join on row 10 as "Error initializing menu: 1001", because WriteText leaves the
  // position after its text and WriteLine then ends the line. The key waits hold each state of the
  // screen until a test has looked at it.
  ui::SetTextAttr(0x1E);
  ui::GotoXY(1, 10);
  ui::WriteText("Error initializing ");
  ui::WriteLine("menu: 1001");
  ui::WriteLine("second line");
  ui::ReadKey();
  // At the bottom the screen moves up a line for each new one.
  ui::GotoXY(1, 25);
  ui::WriteLine("third");
  ui::WriteLine("fourth");
  ui::ReadKey();
  ui::EndScreen();
  return 1;
}

// Counted strings for the forms: a length byte and the characters.
template <std::size_t N>
struct Text {
  // The extra byte in front holds the length, so N must not exceed 255. Starting from zeros gives
  // an empty string.
  std::array<std::uint8_t, N + 1> bytes{};
  std::span<std::uint8_t> Bytes() { return bytes; }
  std::string View() const { return std::string(reinterpret_cast<const char*>(bytes.data() + 1), bytes[0]); }
  // Text longer than N is cut. Bytes beyond the new length keep their old content, which does no
  // harm because View stops at the length: "LPT1" in a Text<4> becomes 4, 'L', 'P', 'T', '1'.
  void Set(std::string_view t) {
    bytes[0] = static_cast<std::uint8_t>(std::min(t.size(), N));
    std::copy_n(t.data(), bytes[0], bytes.data() + 1);
  }
};

// The capacities must agree with the field widths given in TapeForm, because the form edits these
// buffers in place.
struct Tape {
  Text<18> date;
  Text<7> noise;
  Text<7> bias;
  Text<55> artist;
  Text<55> side_a;
  Text<55> side_b;
  std::array<Text<30>, 36> tracks_a;
  std::array<Text<30>, 36> tracks_b;
};

// Steps a choice field's value and writes the new word back into its buffer. Field 1 takes the
// noise list and other fields the bias list, so the numbers depend on the order in which TapeForm
// adds its fields. A value not in the list counts as the first word.
void Cycle(std::span<std::uint8_t> value, int field, int step) {
  static const std::vector<std::string> noise = {"No", "Yes", "Dolby B"};
  static const std::vector<std::string> bias = {"Normal", "Chrome", "Metal"};
  const auto& list = field == 1 ? noise : bias;
  const std::string now(reinterpret_cast<const char*>(value.data() + 1), value[0]);
  auto it = std::find(list.begin(), list.end(), now);
  const int n = static_cast<int>(list.size());
  const int at = it == list.end() ? 0 : static_cast<int>(it - list.begin());
  // Adding n before the second remainder is needed because C++ gives -1 % 3 as -1: from "No", at
  // 0, a step of -1 gives (-1 + 3) % 3 = 2, "Dolby B".
  const std::string& next = list[static_cast<std::size_t>(((at + step) % n + n) % n)];
  value[0] = static_cast<std::uint8_t>(next.size());
  // Nothing checks the room here: the longest word, "Dolby B", has 7 characters and just fits the
  // 7 of the buffer. A longer word needs a larger Text and a wider field.
  std::copy(next.begin(), next.end(), value.begin() + 1);
}

void AddEditingKeys() {
  ui::EntryCommands().AddCommand(ui::cmd::kAccept, ui::key::kF2);
  ui::EntryCommands().AddCommand(ui::cmd::kDeleteToEnd, ui::key::kF3);
  ui::EntryCommands().AddCommand(ui::cmd::kQuit, ui::key::kF4);
  ui::EntryCommands().AddCommand(ui::cmd::kClearField, ui::key::kF5);
  ui::EntryCommands().SetMouse(true);
  // A match of 0 means that no command is bound to the key. F6 is left unbound on purpose, and its
  // report lets a test separate one case from the next.
  ui::EntryCommands().SetKeyProc([](ui::CommandSet&, int match, std::uint16_t k) {
    if (match == 0 && k == ui::key::kF6) Report("key procedure F6");
  });
}

void AddFooter(ui::Window& frame) {
  frame.SetFrame(ui::kDoubleFrame);
  ui::AddEntryFooter(frame);
}

// Runs a form until the test ends it, reporting each command it hands back
// after the field report. On accept the form steps aside to show the bound
// values on row 1 until a key is pressed.
[[noreturn]] void RunForm(ui::EntryScreen& form, const std::function<std::string()>& values) {
  report_col = 10;
  report_width = 29;
  form.Draw();
  for (;;) {
    const ui::Command command = form.Process();
    std::string line = "command " + std::to_string(static_cast<int>(command));
    if (command == ui::cmd::kClick) line += " spot " + std::to_string(form.Frame().HotSpotUnderMouse());
    Report(line);
    if (command == ui::cmd::kAccept) {
      form.Erase();
      std::string shown = values();
      shown.resize(80, ' ');
      ui::WriteAt(1, 1, shown, 0x07);
      ui::ReadKey();
      form.Draw();
    }
  }
}

int TapeForm() {
  // Static, so the value function below can read it without capturing anything.
  static Tape tape;
  tape.date.Set("March  5, 1991");
  tape.noise.Set("Yes");
  tape.bias.Set("Chrome");
  AddEditingKeys();
  ui::EntryScreen form;
  const unsigned options = ui::window_option::kFramed | ui::window_option::kExplode;
  // The form is 59 rows by 78 columns, while the window shows 22 rows, so it scrolls down but not
  // sideways.
  if (form.Init({2, 2, 79, 23}, ui::CommonColours(), options, 59, 78) != 0) return 2;
  AddFooter(form.Frame());
  form.Frame().AddHeader("CASSETTE TAPE DATABASE", ui::HeaderPos::kTopCentre);
  form.Frame().AddHeader(" PgUp/PgDn ", ui::HeaderPos::kBottomRight);
  form.Frame().AddScrollBar(ui::Edge::kRight, 2, 0, 59);
  form.SetOptions(ui::entry_option::kWrap);
  form.SetFieldEntryHook([](int field) {
    ReportAt(1, 9, "field " + std::to_string(field));
    // The hint has 26 characters and the 27 blanks cover it when another field is entered. It
    // starts at column 40, clear of the reports in columns 1-38.
    ui::WriteAt(40, 25, field == 1 || field == 2 ? "Press <+>, <->, or <Space>" : std::string(27, ' '), 0x0F);
  });
  form.AddText(4, 1, " Please enter the following information in the fields provided.", {0x30, 0x07});
  form.AddText(19, 32, "Tracks On Side A", {0x30, 0x07});
  form.AddText(40, 32, "Tracks On Side B", {0x30, 0x07});
  const std::string x55(55, 'X'), x30(30, 'X');
  form.AddTextField("Date Recorded", 7, 4, 7, 20, 18, std::string(18, 'X'), 20, tape.date.Bytes());
  form.AddChoiceField("Noise Reduction", 9, 4, 9, 20, 7, 21, tape.noise.Bytes(), Cycle);
  form.AddChoiceField("Bias", 11, 4, 11, 20, 7, 22, tape.bias.Bytes(), Cycle);
  form.AddTextField("Artist", 13, 4, 13, 20, 55, x55, 23, tape.artist.Bytes());
  form.AddTextField("Side A Title", 15, 4, 15, 20, 55, x55, 24, tape.side_a.Bytes());
  form.AddTextField("Side B Title", 17, 4, 17, 20, 55, x55, 25, tape.side_b.Bytes());
  for (int side = 0; side < 2; ++side) {
    auto& tracks = side == 0 ? tape.tracks_a : tape.tracks_b;
    const int first_row = side == 0 ? 21 : 42;
    // Each pass adds two fields in one row, track n and track n + 18, so field numbers alternate
    // between the columns: side A track 1 is field 6, track 19 is 7, track 2 is 8. The last row is
    // 42 + 17 = 59, the end of the form.
    for (int n = 1; n <= 18; ++n) {
      const int row = first_row + n - 1;
      const std::uint16_t help = side == 0 ? 26 : 27;
      form.AddTextField(std::to_string(n), row, 3, row, 6, 30, x30, help, tracks[n - 1].Bytes());
      form.AddTextField(std::to_string(n + 18), row, 43, row, 46, 30, x30, help, tracks[n + 17].Bytes());
    }
  }
  // Undoes that alternation for the cursor: 6, 8 to 40 runs down tracks 1-18, then 7, 9 to 41 down
  // 19-36, and 42 and 43 do the same for side B. With the first six, that names the 78 fields once
  // each.
  std::vector<int> order = {0, 1, 2, 3, 4, 5};
  for (int base : {6, 7, 42, 43}) {
    for (int n = 0; n < 18; ++n) order.push_back(base + 2 * n);
  }
  form.SetFieldOrder(order);
  if (form.Layout() != 0) {
    Report("Error initializing entry screen: " + std::to_string(form.Status()));
    return 1;
  }
  RunForm(form, [] {
    return "artist=" + tape.artist.View() + " noise=" + tape.noise.View() + " a19=" + tape.tracks_a[18].View();
  });
}

int SetupForm() {
  static std::uint8_t ibm = 1;
  static Text<4> port;
  static Text<30> start, stop;
  port.Set("LPT1");
  start.Set("027015");
  AddEditingKeys();
  ui::EntryScreen form;
  if (form.Init({6, 3, 74, 22}, ui::CommonColours(), kFramedShadowed) != 0) return 2;
  AddFooter(form.Frame());
  form.SetOptions(ui::entry_option::kWrap);
  form.SetFieldEntryHook([](int field) { ReportAt(1, 9, "field " + std::to_string(field)); });
  form.AddYesNoField("Does your printer support the IBM Extended Character set?", 1, 2, 1, 60, 10, ibm);
  form.AddPickField("To which port is your printer attached?", 3, 2, 3, 42, 4, 11, port.Bytes(), {55, 5, 60, 10},
                    {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}, 5);
  form.AddTextField("Start compressed print", 10, 2, 10, 25, 30, std::string(30, 'X'), 12, start.Bytes());
  // A picture of nines takes digits, while the X pictures elsewhere take text.
  form.AddTextField("Stop compressed print", 11, 2, 11, 25, 30, std::string(30, '9'), 13, stop.Bytes());
  RunForm(form, [] {
    return "ibm=" + std::to_string(ibm) + " port=" + port.View() + " start=" + start.View() + " stop=" + stop.View();
  });
}

// The title screen's way: a full-screen form on black, with the window text
// and field pairs changed while it is built and restored at once after.
int TitleForm() {
  static Text<1> key;
  key.Set(" ");
  ui::ColourSet& colours = ui::CommonColours();
  colours[1] = {0x09, 0x0F};
  colours[11] = {0x00, 0x00};
  ui::EntryScreen form;
  const std::uint16_t status = form.Init({1, 1, 80, 25}, colours, ui::window_option::kExplode);
  colours[1] = ui::kCommonColours[1];
  colours[11] = ui::kCommonColours[11];
  if (status != 0) return 2;
  form.SetOptions(ui::entry_option::kEndAfterKey);
  form.AddLine(5, 3, 10, 0xDB, 0xDB, 0xB0, {0x09, 0x0F});
  form.AddText(12, 37, "S", {0x0C, 0x0F});
  form.AddText(12, 38, "ondrix", {0x0A, 0x07});
  form.AddText(24, 29, "Press any key to continue.", {0x0E, 0x0F});
  form.AddTextField("", 0, 0, 24, 55, 1, "X", 0, key.Bytes());
  if (form.Layout() != 0) return 2;
  form.Draw();
  const ui::Command command = form.Process();
  form.Erase();
  report_row = 1;
  Report("ended " + std::to_string(static_cast<int>(command)));
  ui::Window after;
  if (after.Init({30, 10, 50, 12}, ui::CommonColours(), ui::window_option::kFramed) != 0) return 2;
  after.Draw();
  EchoKeys({});
  return 0;
}

// A panel put away and never given back, for the leak checker to find.
int LeakPanel() {
  WINDOW* win = newwin(1, 1, 0, 0);
  PANEL* panel = win != nullptr ? new_panel(win) : nullptr;
  if (panel == nullptr) return 2;
  hide_panel(panel);
  Report("panel made");
  EchoKeys({});
  return 0;
}

// Declared here and defined after main; both blocks are the same unnamed namespace, so this is one
// function.
const std::map<std::string, std::function<int()>, std::less<>>& Scenarios();

}  // namespace

int main(int argc, char** argv) {
  quick::TellWaits();
  quick::ShortenPauses();
  const std::string name = argc > 1 ? argv[1] : "";
  // The frames keep their exploding steps: their tests look at them.
  if (name != "frames") quick::OpenWindowsAtOnce();
  auto it = Scenarios().find(name);
  if (it == Scenarios().end()) {
    std::fprintf(stderr, "no scenario %s\n", name.c_str());
    return 2;
  }
  if (!ui::StartScreen()) return 3;
  ui::SetTextAttr(0x17);
  ui::ClearWindow();
  ReportHelpRequests();
  const int code = it->second();
  ui::EndScreen();
  return code;
}

namespace {

const std::map<std::string, std::function<int()>, std::less<>>& Scenarios() {
  static const std::map<std::string, std::function<int()>, std::less<>> scenarios = {
      {"frames", Frames},
      {"keys", Keys},
      {"glyphs", Glyphs},
      {"colours", Colours},
      {"menu", MenuScenario},
      {"dialog", DialogScenario},
      {"picklist", PickListScenario},
      {"fail", Fail},
      {"textout", TextOut},
      {"tapeform", TapeForm},
      {"setup", SetupForm},
      {"title", TitleForm},
      {"leakpanel", LeakPanel},
  };
  return scenarios;
}

}  // namespace
