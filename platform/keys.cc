#include "platform/keys.h"

#include <curses.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Scan code of the US key for each ASCII character 0x00-0x7F; control
// characters take the key of their letter.
// clang-format off
constexpr std::array<std::uint8_t, 128> kScanOfAscii = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
// clang-format on

struct CursesKey {
  int code;
  std::uint16_t pc;
};

// Keys that curses names itself.
// clang-format off
constexpr CursesKey kCursesKeys[] = {
    {KEY_F(1), 0x3B00},  {KEY_F(2), 0x3C00},  {KEY_F(3), 0x3D00},  {KEY_F(4), 0x3E00},
    {KEY_F(5), 0x3F00},  {KEY_F(6), 0x4000},  {KEY_F(7), 0x4100},  {KEY_F(8), 0x4200},
    {KEY_F(9), 0x4300},  {KEY_F(10), 0x4400}, {KEY_F(11), 0x8500}, {KEY_F(12), 0x8600},
    // Shift-F1..F10, Ctrl-F1..F10, Alt-F1..F10 as xterm numbers them.
    {KEY_F(13), 0x5400}, {KEY_F(14), 0x5500}, {KEY_F(15), 0x5600}, {KEY_F(16), 0x5700},
    {KEY_F(17), 0x5800}, {KEY_F(18), 0x5900}, {KEY_F(19), 0x5A00}, {KEY_F(20), 0x5B00},
    {KEY_F(21), 0x5C00}, {KEY_F(22), 0x5D00}, {KEY_F(25), 0x5E00}, {KEY_F(26), 0x5F00},
    {KEY_F(27), 0x6000}, {KEY_F(28), 0x6100}, {KEY_F(29), 0x6200}, {KEY_F(30), 0x6300},
    {KEY_F(31), 0x6400}, {KEY_F(32), 0x6500}, {KEY_F(33), 0x6600}, {KEY_F(34), 0x6700},
    {KEY_F(49), 0x6800}, {KEY_F(50), 0x6900}, {KEY_F(51), 0x6A00}, {KEY_F(52), 0x6B00},
    {KEY_F(53), 0x6C00}, {KEY_F(54), 0x6D00}, {KEY_F(55), 0x6E00}, {KEY_F(56), 0x6F00},
    {KEY_F(57), 0x7000}, {KEY_F(58), 0x7100},
    {KEY_HOME, 0x4700},  {KEY_UP, 0x4800},    {KEY_PPAGE, 0x4900}, {KEY_LEFT, 0x4B00},
    {KEY_RIGHT, 0x4D00}, {KEY_END, 0x4F00},   {KEY_DOWN, 0x5000},  {KEY_NPAGE, 0x5100},
    {KEY_IC, 0x5200},    {KEY_DC, 0x5300},    {KEY_BTAB, 0x0F00},  {KEY_ENTER, 0x1C0D},
    {KEY_BACKSPACE, 0x0E08},
    {KEY_A1, 0x4700},    {KEY_A3, 0x4900},    {KEY_B2, 0x4C00},    {KEY_C1, 0x4F00},
    {KEY_C3, 0x5100},
    {KEY_SLEFT, 0x4B00}, {KEY_SRIGHT, 0x4D00}, {KEY_SHOME, 0x4700}, {KEY_SEND, 0x4F00},
    {KEY_SPREVIOUS, 0x4900}, {KEY_SNEXT, 0x5100}, {KEY_SIC, 0x5200}, {KEY_SDC, 0x5300},
    {KEY_SR, 0x4800},    {KEY_SF, 0x5000},
};
// clang-format on

struct ExtendedKey {
  std::string_view name;  // a terminfo name, or the sequence itself
  std::uint16_t pc;
};

// Keys that terminals report under extended names: 5 is Ctrl, 3 Alt, 2 Shift.
// clang-format off
constexpr ExtendedKey kExtendedKeys[] = {
    {"kLFT5", 0x7300}, {"kRIT5", 0x7400}, {"kEND5", 0x7500}, {"kNXT5", 0x7600},
    {"kHOM5", 0x7700}, {"kPRV5", 0x8400}, {"kUP5", 0x8D00},  {"kDN5", 0x9100},
    {"kIC5", 0x9200},  {"kDC5", 0x9300},
    {"kLFT3", 0x9B00}, {"kRIT3", 0x9D00}, {"kUP3", 0x9800},  {"kDN3", 0xA000},
    {"kUP", 0x4800},   {"kDN", 0x5000},   {"kUP2", 0x4800},  {"kDN2", 0x5000},
};
// clang-format on

// What xterm-like terminals send for keys with Ctrl, also under a TERM whose
// description does not name them (tmux and screen send these as well), and
// both usual forms of F1-F4, Home and End: xterm-mono's description names
// only the older ones, so xterm's own F2 arrived as Esc O Q and quit.
// clang-format off
constexpr ExtendedKey kXtermSequences[] = {
    {"\033[1;5D", 0x7300}, {"\033[1;5C", 0x7400}, {"\033[5;5~", 0x8400}, {"\033[6;5~", 0x7600},
    {"\033[1;5H", 0x7700}, {"\033[1;5F", 0x7500}, {"\033[2;5~", 0x9200}, {"\033[3;5~", 0x9300},
    {"\033OP", 0x3B00},    {"\033OQ", 0x3C00},    {"\033OR", 0x3D00},    {"\033OS", 0x3E00},
    {"\033[11~", 0x3B00},  {"\033[12~", 0x3C00},  {"\033[13~", 0x3D00},  {"\033[14~", 0x3E00},
    {"\033OH", 0x4700},    {"\033OF", 0x4F00},    {"\033[H", 0x4700},    {"\033[F", 0x4F00},
};
// clang-format on

std::vector<CursesKey>& LearntKeys() {
  static std::vector<CursesKey> keys;
  return keys;
}

// A key code that curses has bound to no sequence.
int UnboundKeyCode(int from) {
  for (int code = from;; ++code) {
    char* bound = keybound(code, 0);  // a copy, ours to free
    if (bound == nullptr) return code;
    std::free(bound);
  }
}

void DefineXtermSequences() {
  int code = KEY_MAX + 1;
  for (const ExtendedKey& k : kXtermSequences) {
    const std::string sequence(k.name);
    const int known = key_defined(sequence.c_str());
    if (known > 0) {
      LearntKeys().push_back({known, k.pc});
      continue;
    }
    if (known < 0) continue;  // it would clash with a key the terminal has
    code = UnboundKeyCode(code + 1);
    if (define_key(sequence.c_str(), code) == OK) LearntKeys().push_back({code, k.pc});
  }
}

}  // namespace

std::uint16_t PcKeyOfChar(std::uint8_t cp437) {
  switch (cp437) {
    case 0x08:
    case 0x7F: return 0x0E08;  // terminals send either for Backspace
    case 0x0A: return 0x1C0A;  // Ctrl-Enter
    default: break;
  }
  const std::uint8_t scan = cp437 < 0x80 ? kScanOfAscii[cp437] : 0;
  return static_cast<std::uint16_t>(scan << 8 | cp437);
}

std::optional<std::uint16_t> PcKeyOfCursesKey(int curses_key) {
  for (const CursesKey& k : kCursesKeys) {
    if (k.code == curses_key) return k.pc;
  }
  for (const CursesKey& k : LearntKeys()) {
    if (k.code == curses_key) return k.pc;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> PcAltKeyOfChar(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint16_t>(kScanOfAscii[ch] << 8);
  // Alt with the digit row has keys of its own: Alt-1 78h up to Alt-0 81h.
  if (ch >= '1' && ch <= '9') return static_cast<std::uint16_t>((0x78 + (ch - '1')) << 8);
  if (ch == '0') return 0x8100;
  return std::nullopt;
}

void LearnExtendedKeys() {
  LearntKeys().clear();
  for (const ExtendedKey& k : kExtendedKeys) {
    const std::string name(k.name);
    const char* sequence = tigetstr(name.c_str());
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    const int code = key_defined(sequence);
    if (code > 0) LearntKeys().push_back({code, k.pc});
  }
  DefineXtermSequences();
}

}  // namespace platform
