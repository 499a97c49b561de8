// Status numbers that a component reports when it cannot be created or
// when adding to it failed; screens write them after their messages.
#pragma once

#include <cstdint>

namespace ui::status {

inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kNoMemory = 8;          // as DOS numbers it
inline constexpr std::uint16_t kOffScreen = 1001;      // window does not fit on the 80 x 25 screen
inline constexpr std::uint16_t kBadItem = 1002;        // item, field or button outside its window
inline constexpr std::uint16_t kNoScreen = 1003;       // the screen is not started
inline constexpr std::uint16_t kCursesRefused = 1004;  // the terminal library refused the component

}  // namespace ui::status
