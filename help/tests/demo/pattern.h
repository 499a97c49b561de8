// The screen the help demo paints before it opens help: every row its own
// letter in its own attribute, so that a cell left unrestored shows.
#pragma once

#include <cstdint>

namespace help_demo {

constexpr char PatternChar(int row) { return static_cast<char>('A' + row - 1); }
constexpr std::uint8_t PatternAttr(int row) { return static_cast<std::uint8_t>(0x10 * (row % 8) + row % 15 + 1); }

}  // namespace help_demo
