// The tape layer's voice on the screen: its lines go to the current text
// window as plain text output, where the screen layer repeats them when it
// gives the terminal back at exit.
#include <cstdlib>

#include "records/records.h"
#include "ui/screen.h"
#include "ui/textout.h"

namespace records {
namespace {

class ScreenReporter final : public tapedb::Reporter {
 public:
  void WriteLine(std::string_view line) override { ui::WriteLine(line); }
  void ClearWindow() override { ui::ClearWindow(); }
  void NormalCursor() override { ui::SetCursorShape(ui::CursorShape::kNormal); }
  void ShowLines() override { ui::Refresh(); }
  // The engine's exit procedure closes any open Fileblock.
  void EndProgram(int exit_code) override { std::exit(exit_code); }
};

}  // namespace

tapedb::Reporter& TapeScreenReporter() {
  static ScreenReporter reporter;
  return reporter;
}

}  // namespace records
