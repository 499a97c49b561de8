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
// is the default. On the "PDF" and "CUPS" ports the Print Utility dialog's
// two lines say what Ok does, and a label that went is told until a key is
// pressed; the error dialog grows by the lines of the CUPS scheduler's own
// words, if it gave any, its buttons moving down with them.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "help/help.h"
#include "platform/codepage.h"
#include "platform/printer.h"
#include "print/label_ports.h"
#include "print/print.h"
#include "ui/ui.h"

namespace print {
namespace {

constexpr unsigned kWindowOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode;
constexpr std::uint16_t kHelpTopic = help::topic::kDialogButtons;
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
constexpr std::array<std::string_view, 2> kPdfLines = {"The label will be written as a PDF file",
                                                       "in the folder Sondrix was started in."};
constexpr std::string_view kCupsLine = "The label will be sent to the printer";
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
// The scheduler's words: lines of at most this many characters, at most two.
constexpr std::size_t kDetailWidth = 34, kMostDetailLines = 2;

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
  dialog.Frame().SetExplodeDelay(ui::kExplodeDelay);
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

// A text of the scheduler's (UTF-8) as lines for a dialog: split at
// blanks, the last one cut with "..." when it does not fit.
std::vector<std::string> DetailLines(std::string_view utf8) {
  const std::string text = platform::Utf8ToCp437(utf8);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size() && lines.size() < kMostDetailLines) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > kDetailWidth) {
      lines.push_back(line);
      line.clear();
      if (lines.size() == kMostDetailLines) break;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() && lines.size() < kMostDetailLines) lines.push_back(line);
  const bool cut = at < text.size() || (!lines.empty() && lines.back().size() > kDetailWidth);
  if (cut && !lines.empty()) lines.back() = lines.back().substr(0, kDetailWidth - 3) + "...";
  return lines;
}

// The four general lines, and on the row below them the reason, if known;
// under it the scheduler's words for it, with the dialog as much taller.
void ShowPrinterError() {
  std::vector<std::string> texts(kErrorLines.begin(), kErrorLines.end());
  if (PrinterFault != kNoFault && PrinterFault < kReasons.size()) texts.emplace_back(kReasons[PrinterFault]);
  const std::vector<std::string> detail = DetailLines(PrinterFaultDetail);
  if (!detail.empty() && texts.size() == kErrorLines.size()) texts.emplace_back();
  texts.insert(texts.end(), detail.begin(), detail.end());
  const int grown = static_cast<int>(detail.size());
  std::array<ButtonLayout, kErrorButtons.size()> buttons = kErrorButtons;
  for (ButtonLayout& b : buttons) b.row += grown;
  DialogLayout layout = kErrorDialog;
  layout.inner.bottom += grown;
  layout.buttons = buttons;
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  ui::Dialog dialog;
  const std::uint16_t status = Build(dialog, layout, lines, kErrorFirstRow, "Init error: ");
  if (status != 0) ui::FailScreenInit("Init error: ", status);
  dialog.Draw();
  Confirmed(dialog);
  dialog.Erase();
}

// A line on the cleared screen that stands until a key is pressed: the
// label's file or job, which the user may want to note.
void ShowNotice(const std::string& line) {
  ui::GotoXY(std::max(1, 41 - static_cast<int>(line.size() / 2)), 12);
  ui::WriteLine(line);
  ui::Refresh();
  ui::ReadKey();
  ui::ClearWindow();
}

std::uint16_t FaultOf(platform::PortError error) {
  switch (error) {
    case platform::PortError::kNone: return kNoFault;
    case platform::PortError::kNoPermission: return kNoPermission;
    case platform::PortError::kBusy: return kBusy;
    default: return kIoError;
  }
}

std::uint16_t SendPdfFile(const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const std::optional<std::string> name = detail::WritePdfLabel(tape, charset, label);
  if (!name) return kIoError;
  ShowNotice("Label written to " + *name);
  return kNoFault;
}

// A job the scheduler did not take is an I/O error, and the printer not
// ready when it did not answer in time, both with its words.
std::uint16_t SendCupsJob(const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const platform::CupsJob job = detail::SendCupsLabel(tape, charset, label);
  PrinterFaultDetail = job.message;
  switch (job.outcome) {
    case platform::CupsJob::Outcome::kTaken: break;
    case platform::CupsJob::Outcome::kNoAnswer: return kNotReady;
    case platform::CupsJob::Outcome::kRefused: return kIoError;
  }
  ShowNotice(platform::Utf8ToCp437("Label sent to " + job.queue + " as job " + std::to_string(job.id) + "."));
  return kNoFault;
}

std::uint16_t Send(const std::string& port, const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  switch (platform::ClassifyPrinterPort(port).kind) {
    case platform::PrinterPortName::Kind::kPdf: return SendPdfFile(tape, charset, label);
    case platform::PrinterPortName::Kind::kCups: return SendCupsJob(tape, charset, label);
    default: return FaultOf(platform::SendToPrinter(port, label));
  }
}

// A label that could not be sent whole is a failure the user is told about,
// as a failed check is; the dialogs then come back with the cursor they had.
bool SendLabel(const std::string& port, const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const ui::CursorShape shape = ui::CurrentCursorShape();
  ui::SetCursorShape(ui::CursorShape::kNormal);
  PrinterFault = Send(port, tape, charset, label);
  if (PrinterFault == kNoFault) return true;
  ui::SetCursorShape(shape);
  return false;
}

// The two lines of the Print Utility dialog: what Ok will do on the ports
// that make a PDF, the printer to be made ready on the others.
std::array<std::string, 2> UtilityLines(const std::string& port) {
  switch (platform::ClassifyPrinterPort(port).kind) {
    case platform::PrinterPortName::Kind::kPdf: return {std::string(kPdfLines[0]), std::string(kPdfLines[1])};
    case platform::PrinterPortName::Kind::kCups: {
      std::string queue = platform::Utf8ToCp437(detail::CupsQueueName());
      queue.resize(std::min(queue.size(), static_cast<std::size_t>(kUtilityDialog.inner.Width())));
      return {std::string(kCupsLine), queue};
    }
    default: return {std::string(kUtilityLines[0]), std::string(kUtilityLines[1])};
  }
}

}  // namespace

void PrintLabel(const tapedb::TapeRecord& tape, bool charset, const config::SettingsBlock& setup) {
  const std::string port(setup.PrinterPort.View());
  ui::ClearWindow();
  const PrinterCodes codes = DecodePrinterCodes(setup);

  const std::array<std::string, 2> texts = UtilityLines(port);
  const std::array<std::string_view, 2> lines = {texts[0], texts[1]};
  ui::Dialog utility;
  const std::uint16_t status = Build(utility, kUtilityDialog, lines, kUtilityFirstRow, "Init1 error: ");
  if (status != 0) ui::FailScreenInit("Init2 error: ", status);
  ui::DialogCommands().SetHelpProc(help::ShowHelp);
  utility.Draw();
  while (Confirmed(utility)) {
    ui::ClearWindow();
    ui::Refresh();
    if (CheckPrinter(setup) && SendLabel(port, tape, charset, ComposeLabel(tape, charset, codes))) break;
    ShowPrinterError();
    // The screen was cleared over the dialog before the check, shadow too.
    utility.Frame().Redraw();
  }
  utility.Erase();
}

}  // namespace print
