// The "Print label" command: the " Print Utility " dialog asks for the
// printer to be made ready; Ok checks it and sends the label, and when
// either fails the " Print Error " dialog says why and the user may try
// again with Ok or give up with Cancel or Esc.
//
//   dialog            inner area              text                 buttons (row, column)
//   " Print Utility " columns 15-65, rows 8-16  rows 3-4, 40 wide    Ok 8,11  Cancel 8,26  Help 8,41
//   " Print Error "   columns 23-58, rows 9-16  rows 2-6, 31 wide    Cancel 7,8  Help 7,20
//
// Both have the default frame, a shadow and the exploding effect; every
// button is 8 cells wide with help topic 33; the first button named in each
// is the default.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "help/help.h"
#include "platform/pause.h"
#include "platform/printer.h"
#include "print/label_ports.h"
#include "print/print.h"
#include "ui/ui.h"

namespace print {
namespace {

constexpr int kExplodeDelay = 15;
constexpr unsigned kWindowOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;
constexpr std::uint16_t kHelpTopic = 33;
constexpr int kButtonWidth = 8;

struct ButtonLayout {
  std::string_view name;
  int row, col;
  ui::Command command;
  bool is_default;
};

struct DialogLayout {
  ui::Rect inner;
  std::string_view header;
  std::size_t text_width;  // every text line is padded to it
  std::span<const ButtonLayout> buttons;
};

constexpr std::array<ButtonLayout, 3> kUtilityButtons = {{
    {"Ok", 8, 11, ui::cmd::kSelect, true},
    {"Cancel", 8, 26, ui::cmd::kQuit, false},
    {"Help", 8, 41, ui::cmd::kHelp, false},
}};
constexpr DialogLayout kUtilityDialog = {{15, 8, 65, 16}, " Print Utility ", 40, kUtilityButtons};
constexpr std::array<std::string_view, 2> kUtilityLines = {"Make sure that your printer is turned on",
                                                           "and that the paper is aligned."};
constexpr int kUtilityFirstRow = 3;

constexpr std::array<ButtonLayout, 2> kErrorButtons = {{
    {"Cancel", 7, 8, ui::cmd::kQuit, true},
    {"Help", 7, 20, ui::cmd::kHelp, false},
}};
constexpr DialogLayout kErrorDialog = {{23, 9, 58, 16}, " Print Error ", 31, kErrorButtons};
constexpr std::array<std::string_view, 4> kErrorLines = {"Your printer is not responding.",
                                                         "Check to be sure that it is", "turned on and that all cables",
                                                         "are properly connected."};
constexpr int kErrorFirstRow = 2;

// The reason line of each PrinterFault, none for 0.
constexpr std::array<std::string_view, 7> kReasons = {
    "",
    "I/O Error.",
    "Printer not ready.",
    "Out of paper.",
    "Printer busy.",
    "Printer port does not exist.",
    "No permission to use this port.",
};

// Builds a dialog; returns its status (0 when whole) for the caller's own
// message. `init_failed` is the message when the window cannot be made.
std::uint16_t Build(ui::Dialog& dialog, const DialogLayout& layout, std::span<const std::string_view> lines,
                    int first_row, std::string_view init_failed) {
  const std::uint16_t status = dialog.Init(layout.inner, ui::CommonColours(), ui::kDialogColours, kWindowOptions);
  if (status != 0) ui::FailScreenInit(init_failed, status);
  dialog.Frame().SetExplodeDelay(kExplodeDelay);
  dialog.Frame().AddHeader(layout.header, ui::HeaderPos::kTopCentre);
  int row = first_row;
  for (std::string_view line : lines) dialog.AddCentredText(row++, FitText(line, layout.text_width));
  for (const ButtonLayout& b : layout.buttons) {
    dialog.AddButton(b.name, b.row, b.col, kButtonWidth, kHelpTopic, b.command, b.is_default);
  }
  return dialog.Status();
}

// Runs a dialog until Ok (true), or Cancel, Esc or a toolkit error (false);
// help requests leave it open.
bool Confirmed(ui::Dialog& dialog) {
  for (;;) {
    const ui::Command command = dialog.Process();
    if (command == ui::cmd::kSelect) return true;
    if (command == ui::cmd::kQuit || command == ui::cmd::kError) return false;
  }
}

// The four general lines, and on the row below them the reason, if known.
void ShowPrinterError() {
  std::vector<std::string_view> lines(kErrorLines.begin(), kErrorLines.end());
  if (PrinterFault != kNoFault && PrinterFault < kReasons.size()) lines.push_back(kReasons[PrinterFault]);
  ui::Dialog dialog;
  const std::uint16_t status = Build(dialog, kErrorDialog, lines, kErrorFirstRow, "Init error: ");
  if (status != 0) ui::FailScreenInit("Init error: ", status);
  dialog.Draw();
  Confirmed(dialog);
  dialog.Erase();
}

// The name of the label's file, on the cleared screen for about a second.
void ShowFileName(const std::string& name) {
  const std::string line = "Label written to " + name;
  ui::GotoXY(std::max(1, 41 - static_cast<int>(line.size() / 2)), 12);
  ui::WriteLine(line);
  ui::Refresh();
  platform::Pause(350'000);
  ui::ClearWindow();
}

platform::PortError SendPdfFile(const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const std::optional<std::string> name = detail::WritePdfLabel(tape, charset, label);
  if (!name) return platform::PortError::kFailed;
  ShowFileName(*name);
  return platform::PortError::kNone;
}

platform::PortError Send(const std::string& port, const tapedb::TapeRecord& tape, bool charset,
                         const std::string& label) {
  switch (platform::ClassifyPrinterPort(port).kind) {
    case platform::PrinterPortName::Kind::kPdf: return SendPdfFile(tape, charset, label);
    case platform::PrinterPortName::Kind::kCups:
      return detail::SendCupsLabel(tape, charset, label) ? platform::PortError::kNone : platform::PortError::kFailed;
    default: return platform::SendToPrinter(port, label);
  }
}

// A label that could not be sent whole is a failure the user is told about,
// as a failed check is; the dialogs then come back with the cursor they had.
bool SendLabel(const std::string& port, const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const ui::CursorShape shape = ui::CurrentCursorShape();
  ui::SetCursorShape(ui::CursorShape::kNormal);
  const platform::PortError error = Send(port, tape, charset, label);
  if (error == platform::PortError::kNone) return true;
  ui::SetCursorShape(shape);
  switch (error) {
    case platform::PortError::kNoPermission: PrinterFault = kNoPermission; break;
    case platform::PortError::kBusy: PrinterFault = kBusy; break;
    default: PrinterFault = kIoError; break;
  }
  return false;
}

}  // namespace

void PrintLabel(const tapedb::TapeRecord& tape, bool charset) {
  const std::string port(config::PrinterSetup.PrinterPort.View());
  ui::ClearWindow();
  const PrinterCodes codes = DecodePrinterCodes(config::PrinterSetup);

  ui::Dialog utility;
  const std::uint16_t status = Build(utility, kUtilityDialog, kUtilityLines, kUtilityFirstRow, "Init1 error: ");
  if (status != 0) ui::FailScreenInit("Init2 error: ", status);
  ui::DialogCommands().SetHelpProc(help::ShowHelp);
  utility.Draw();
  while (Confirmed(utility)) {
    ui::ClearWindow();
    ui::Refresh();
    if (CheckPrinter() && SendLabel(port, tape, charset, ComposeLabel(tape, charset, codes))) break;
    ShowPrinterError();
    // The screen was cleared over the dialog before the check, shadow too.
    utility.Frame().Redraw();
  }
  utility.Erase();
}

}  // namespace print
