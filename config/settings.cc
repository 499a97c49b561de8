#include "config/settings.h"

#include "config/program_file.h"
#include "platform/pause.h"
#include "ui/screen.h"
#include "ui/textout.h"

namespace config {
namespace {

// On a cleared screen, so that the user sees it during the pause.
void ReportNotSaved(const std::string& program_file) {
  ui::ClearWindow();
  ui::GotoXY(12, 7);
  ui::WriteLine(program_file + " can not be found. Changes have not been saved.");
  ui::Refresh();
  platform::Pause(100'000);
}

}  // namespace

// Initialised, writable data: it lies in the program file's data, where
// SaveSettings finds and rewrites it.
constinit SettingsBlock PrinterSetup = NewProgramFileSettings;

bool SaveSettings() { return SaveSettingsInto(ProgramFileName()); }

bool SaveSettingsInto(const std::string& program_file) {
  const auto block = ImageBytesAt(&PrinterSetup, sizeof PrinterSetup);
  const auto headers = ImageHeaderTable();
  if (block && headers && RewriteProgramFile(program_file, *block, *headers)) return true;
  ReportNotSaved(program_file);
  return false;
}

}  // namespace config
