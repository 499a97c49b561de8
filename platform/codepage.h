// Code page 437, the character set of every text the program stores and
// shows. Drawing turns a byte into its glyph; typing turns a character back
// into its byte, and a character that has no byte is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph that the PC shows for a byte, 0x01-0x1F and 0x7F included.
// Byte 0x00 shows as a blank.
char32_t Cp437Glyph(std::uint8_t byte);
// The byte whose glyph is the character; none for a character outside
// code page 437.
std::optional<std::uint8_t> Cp437Byte(char32_t glyph);

// Whole texts: code page 437 bytes to UTF-8 and back. A character with no
// byte becomes '?' on the way back.
std::string Cp437ToUtf8(std::string_view cp437);
std::string Utf8ToCp437(std::string_view utf8);

// Appends one character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
