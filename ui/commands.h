// Commands: what a component hands back when its processing ends, and the
// command sets that turn keys into commands, one set per kind of component.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ui {

// Commands, with the numbers the toolkit gives them; as an enum class, a
// switch that has no default is told by -Wswitch of a command it leaves out.
enum class Command : std::uint8_t {
  kNone = 0,
  kChar = 1,    // an ordinary character, no command of its own
  kSelect = 3,  // Enter, a default button, Ok
  kQuit = 4,    // Esc, Cancel
  kError = 5,
  kClick = 6,  // a mouse click the component did not use
  kHelp = 31,
  kAccept = 47,     // the entry screen is done
  kClickAlt = 134,  // a click to be matched against hot spots, like kClick
  // Moving and editing inside components.
  kLeft = 10,
  kRight = 11,
  kUp = 12,
  kDown = 13,
  kHome = 14,
  kEnd = 15,
  kPageUp = 16,
  kPageDown = 17,
  kFirst = 18,
  kLast = 19,
  kNextField = 20,
  kPrevField = 21,
  kBackspace = 22,
  kDeleteChar = 23,
  kDeleteToEnd = 24,
  kClearField = 25,
  kInsertToggle = 26,
  kWordLeft = 27,
  kWordRight = 28,
  kNextButton = 29,
  kPrevButton = 30,
};
namespace cmd {
using enum Command;
}  // namespace cmd

// The kind of component that asks for help, handed to the help procedure.
namespace kind {
inline constexpr std::uint8_t kMenu = 4;
inline constexpr std::uint8_t kPickList = 5;
inline constexpr std::uint8_t kEntryScreen = 6;
inline constexpr std::uint8_t kDialog = 7;
inline constexpr std::uint8_t kHelpWindow = 8;
}  // namespace kind

class CommandSet {
 public:
  // Asked for help: the kind of component, the component, the help index.
  using HelpProc = std::function<void(std::uint8_t kind, const void* object, std::uint16_t index)>;
  // Called for every key read: the set, 0 when the key is bound to no
  // command (else non-zero), the key.
  using KeyProc = std::function<void(CommandSet& set, int match, std::uint16_t key)>;

  struct Binding {
    std::uint16_t key;
    Command command;
  };

  // Esc (kQuit), F1 (kHelp) and the mouse buttons are bound in every set;
  // defaults add the kind's own keys.
  CommandSet(std::uint8_t kind, std::span<const Binding> defaults, bool mouse);

  // Binds a key, replacing what it was bound to; always succeeds.
  bool AddCommand(Command command, std::uint16_t key);
  // The command a key is bound to, kNone when none.
  Command CommandOf(std::uint16_t key) const;

  void SetHelpProc(HelpProc help) { help_ = std::move(help); }
  void SetKeyProc(KeyProc key_proc) { key_proc_ = std::move(key_proc); }
  // Calls the help procedure; false when there is none.
  bool CallHelp(const void* object, std::uint16_t index) const;

  // With the mouse on, the buttons are commands (left: kClick, right:
  // kQuit, both: kHelp); with it off they are not read at all.
  void SetMouse(bool on) { mouse_ = on; }
  bool Mouse() const { return mouse_; }
  std::uint8_t Kind() const { return kind_; }

  struct Read {
    Command command;
    std::uint16_t key;
  };
  // Reads keys until one that counts, calling the key procedure for each.
  // A key bound to nothing comes back as kChar when it is a character and
  // as kNone otherwise.
  Read ReadCommand();

 private:
  std::uint8_t kind_;
  std::vector<Binding> bindings_;
  HelpProc help_;
  KeyProc key_proc_;
  bool mouse_;
};

// The command sets, shared by all components of a kind.
CommandSet& MenuCommands();
CommandSet& EntryCommands();
CommandSet& DialogCommands();
CommandSet& PickListCommands();
CommandSet& HelpCommands();

}  // namespace ui
