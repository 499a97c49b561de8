#include "help/help.h"

#include "ui/keyboard.h"

namespace help {

void HelpKeyHook(ui::CommandSet& /*set*/, int match, std::uint16_t key) {
  // A screen that binds F6 to a command of its own keeps it.
  if (match == 0 && key == ui::key::kF6) ShowHelp(kHelpKeyKind, nullptr, kHelpKeyTopic);
}

}  // namespace help
