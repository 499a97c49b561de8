// PC key codes: the 16-bit value the PC keyboard reader returns, scan code
// in the high byte, character in the low byte:
//
//   bits 15..8  scan code (the key)      bits 7..0  character (0 = extended key)
//
// Terminals send characters, control characters and escape sequences that
// curses turns into its own key codes; this file turns those into PC keys.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The PC key for a code page 437 character typed on the keyboard, with the
// scan code of the US key that carries it (0 for characters no key carries).
std::uint16_t PcKeyOfChar(std::uint8_t cp437);
// The PC key for a curses key code (KEY_F(1), KEY_LEFT, ... and the codes
// of the extended key names learnt by LearnExtendedKeys); none for a code
// that has no PC key.
std::optional<std::uint16_t> PcKeyOfCursesKey(int curses_key);
// The PC key for Alt with a letter or digit, which terminals send as Esc
// followed by the character; none for other characters.
std::optional<std::uint16_t> PcAltKeyOfChar(char32_t ch);
// Asks curses for the codes of the extended key names (Ctrl-arrows and the
// like) of the running terminal. Call once the screen has started.
void LearnExtendedKeys();

}  // namespace platform
