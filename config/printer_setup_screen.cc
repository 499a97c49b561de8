// "Configure printer": whether the printer has the IBM character set, its
// port, and the five printer code texts, on one entry screen bound to
// PrinterSetup. The settings are saved into the program file only when the
// screen was accepted with something changed.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/screens.h"
#include "config/setup_screen.h"
#include "help/help.h"

namespace config {
namespace {

constexpr ui::Rect kArea = {6, 3, 74, 22};

constexpr std::string_view kIntro[] = {
    "Please enter the following printer codes for your printer. Use 3",
    "digits for each code. You may enter up to 10 codes for each set.",
    "Use leading zeros if necessary. Use DECIMAL values. Default values",
    "are for EPSON printers.",
};
constexpr int kIntroRow = 5;

constexpr std::string_view kCharsetPrompt = "Does your printer support the IBM Extended Character set?";
constexpr int kCharsetRow = 1, kCharsetCol = 60, kCharsetHelp = help::topic::kIbmCharset;

constexpr std::string_view kPortPrompt = "To which port is your printer attached?";
constexpr int kPortRow = 3, kPortCol = 42, kPortHelp = help::topic::kPrinterPort;
// After the five printer ports, the two that take the label as a PDF: a
// file in the current folder, and the default CUPS destination.
constexpr std::array<std::string_view, 7> kPortChoices = {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "PDF", "CUPS"};
// The port list's own window, on the screen; its items are " LPT1 " wide.
constexpr ui::Rect kPortListArea = {55, 5, 60, 12};
constexpr int kPortItemWidth = 5;

struct CodeField {
  std::string_view prompt;
  int row;
  std::uint16_t help;
  PrinterCode SettingsBlock::*code;
};
constexpr CodeField kCodeFields[] = {
    {"Start compressed print", 10, help::topic::kStartCompressed, &SettingsBlock::StartCompressed},
    {"Stop compressed print", 11, help::topic::kStopCompressed, &SettingsBlock::StopCompressed},
    {"Form Feed", 13, help::topic::kFormFeed, &SettingsBlock::FormFeed},
    {"8 Lines Per Inch", 14, help::topic::kEightLinesPerInch, &SettingsBlock::EightLinesPerInch},
    {"Reset Power-up State", 16, help::topic::kResetPrinter, &SettingsBlock::ResetPrinter},
};
constexpr int kCodeCol = 25;
// Any character in every position: the codes are not checked here.
constexpr std::string_view kCodePicture = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
static_assert(kCodePicture.size() == PrinterCode::Capacity);

void AddContents(ui::EntryScreen& form) {
  detail::AddSetupTexts(form, kIntroRow, kIntro);
  form.AddYesNoField(kCharsetPrompt, kCharsetRow, detail::kSetupTextCol, kCharsetRow, kCharsetCol, kCharsetHelp,
                     PrinterSetup.IbmCharset);
  form.AddPickField(kPortPrompt, kPortRow, detail::kSetupTextCol, kPortRow, kPortCol, PortName::Capacity, kPortHelp,
                    PrinterSetup.PrinterPort.Bytes(), kPortListArea,
                    std::vector<std::string>(kPortChoices.begin(), kPortChoices.end()), kPortItemWidth);
  for (const CodeField& f : kCodeFields) {
    form.AddTextField(f.prompt, f.row, detail::kSetupTextCol, f.row, kCodeCol, PrinterCode::Capacity, kCodePicture,
                      f.help, (PrinterSetup.*f.code).Bytes());
  }
}

// The database name is not the printer's: it is saved by its own screen.
bool PrinterSettingsChanged(const SettingsBlock& before) {
  if (PrinterSetup.IbmCharset != before.IbmCharset) return true;
  if (!tapedb::SameText(PrinterSetup.PrinterPort, before.PrinterPort)) return true;
  for (const CodeField& f : kCodeFields) {
    if (!tapedb::SameText(PrinterSetup.*f.code, before.*f.code)) return true;
  }
  return false;
}

}  // namespace

void PrinterSetupScreen() {
  const SettingsBlock before = detail::RunSetupScreen(kArea, AddContents);
  if (!PrinterSettingsChanged(before)) return;
  detail::ScreenMessages messages;
  SaveSettings();
  messages.ClearAway();
}

}  // namespace config
