// What the test build of the program (tests/quick/) and the terminal harness
// say to each other so that a test waits for the program's state instead of
// for a stretch of quiet.
//
// The harness asks with a ping: one character of a private-use plane that
// no key sends, typed after the keys a test gave. The program takes it out
// of its input and, when it next waits for a key with the screen up to
// date, answers with a mark: every key before the ping has then been acted
// on. A pause (a message held for the user to read) is marked as it begins.
// Marks are APC strings, which the harness takes out of the output before
// the emulator sees them.
#pragma once

#include <string>
#include <string_view>

namespace testsupport::settle {

inline constexpr char32_t kPingBase = 0xF0000;  // pings are kPingBase + 0 ... 255
inline constexpr int kPings = 256;
inline constexpr std::string_view kMarkStart = "\033_sondrix:";
inline constexpr std::string_view kMarkEnd = "\033\\";
// The marks, between kMarkStart and kMarkEnd.
inline constexpr std::string_view kHello = "hello";  // the first wait for a key: pings are answered
inline constexpr std::string_view kIdle = "idle:";   // followed by the ping's number in decimal
inline constexpr std::string_view kPause = "pause";

inline std::string Mark(std::string_view what) {
  std::string mark(kMarkStart);
  mark += what;
  mark += kMarkEnd;
  return mark;
}

}  // namespace testsupport::settle
