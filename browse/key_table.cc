#include "browse/key_table.h"

#include <algorithm>
#include <string_view>

namespace browse {
namespace {

// Up to two keys: at most four key bytes in an entry.
inline constexpr std::size_t MaxKeyBytes = 4;

// Key bytes being gathered; room for one more key after the longest prefix.
struct KeyBytes {
  std::array<std::uint8_t, MaxKeyBytes + 2> bytes{};
  std::size_t count = 0;

  // A key as it is stored: its character, or 0 and the scan code.
  void Append(std::uint16_t key) {
    const auto ch = static_cast<std::uint8_t>(key & 0xFF);
    bytes[count++] = ch;
    if (ch == 0) bytes[count++] = static_cast<std::uint8_t>(key >> 8);
  }
  void AppendByte(std::uint8_t b) { bytes[count++] = b; }
  std::span<const std::uint8_t> View() const { return {bytes.data(), count}; }
};

struct DefaultEntry {
  std::string_view keys;
  BrowseCommand command;
};

// The default bindings, in table order.
constexpr DefaultEntry DefaultEntries[] = {
    {{"\x00\x00", 2}, BKquit},      // Ctrl-Break: quit
    {{"\x00\x3B", 2}, BKhelp},      // F1: help
    {{"\x00\x47", 2}, BKfirst},     // Home: first
    {{"\x00\x48", 2}, BKup},        // Up
    {{"\x00\x49", 2}, BKpageUp},    // PgUp
    {{"\x00\x4B", 2}, BKleft},      // Left
    {{"\x00\x4D", 2}, BKright},     // Right
    {{"\x00\x4F", 2}, BKlast},      // End: last
    {{"\x00\x50", 2}, BKdown},      // Down
    {{"\x00\x51", 2}, BKpageDown},  // PgDn
    {{"\x00\x76", 2}, BKlast},      // Ctrl-PgDn: last
    {{"\x00\x84", 2}, BKfirst},     // Ctrl-PgUp: first
    {"\x03", BKpageDown},           // Ctrl-C: page down
    {"\x04", BKright},              // Ctrl-D: right
    {"\x05", BKup},                 // Ctrl-E: up
    {"\x0D", BKselect},             // Enter: select
    {"\x12", BKpageUp},             // Ctrl-R: page up
    {"\x13", BKleft},               // Ctrl-S: left
    {"\x17", BKup},                 // Ctrl-W: up
    {"\x18", BKdown},               // Ctrl-X: down
    {"\x1A", BKdown},               // Ctrl-Z: down
    {"\x1B", BKquit},               // Esc: quit
    {"+", BKrefresh},               // refresh
    {"\x11\x03", BKlast},           // Ctrl-Q Ctrl-C: last
    {"\x11\x12", BKfirst},          // Ctrl-Q Ctrl-R: first
    {{"\x00\xEF", 2}, BKmouse},     // left mouse button: evaluate the click
    {{"\x00\xEE", 2}, BKquit},      // right mouse button: quit
    {{"\x00\xED", 2}, BKhelp},      // both or middle mouse button: help
};

constexpr BrowserKeyArray MakeDefaultKeys() {
  BrowserKeyArray table{};
  std::size_t at = 0;
  for (const DefaultEntry& e : DefaultEntries) {
    table[at++] = static_cast<std::uint8_t>(e.keys.size() + 1);
    for (char c : e.keys) table[at++] = static_cast<std::uint8_t>(c);
    table[at++] = static_cast<std::uint8_t>(e.command);
  }
  return table;
}

// An entry's key bytes: n + 1 is in its length byte.
std::span<const std::uint8_t> EntryKeys(const BrowserKeyArray& table, std::size_t place) {
  return {table.data() + place + 1, static_cast<std::size_t>(table[place] - 1)};
}

// Whether the entry at `place` lies whole inside the table.
bool EntryFits(const BrowserKeyArray& table, std::size_t place) {
  const std::size_t length = table[place];
  return length >= 1 && place + length + 1 <= table.size();
}

std::uint8_t SecondKeyByte(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
  if (ch >= 65 && ch <= 95) ch = static_cast<std::uint8_t>(ch - 64);
  return ch;
}

bool Printable(std::uint8_t ch) { return ch >= 0x20 && ch != 0x7F; }

// A switched-off entry of the given length byte, else the end marker.
std::size_t FreePlace(const BrowserKeyArray& table, std::uint8_t length) {
  std::size_t place = 0;
  while (place < table.size() && table[place] != 0 && EntryFits(table, place)) {
    const std::size_t n = table[place];
    if (table[place] == length && table[place + n] == 0) return place;
    place += n + 1;
  }
  return place;
}

}  // namespace

constexpr BrowserKeyArray DefaultBrowserKeys = MakeDefaultKeys();
static_assert(DefaultBrowserKeys[100] == 13 && DefaultBrowserKeys[101] == 0, "28 entries in 101 bytes");

// Initialised data of its own (not read-only), so the file holds it.
constinit LabelledKeyArray BrowserKeyData = {tapedb::MakeCountedString<17>("browser key array"), MakeDefaultKeys()};

bool UpperCaseSecondKey = true;

KeyLookupResult KeyLookup(const BrowserKeyArray& table, std::span<const std::uint8_t> typed) {
  std::size_t place = 0;
  while (place < table.size() && table[place] != 0 && EntryFits(table, place)) {
    const std::span<const std::uint8_t> keys = EntryKeys(table, place);
    const std::size_t common = std::min(keys.size(), typed.size());
    if (std::equal(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(common), typed.begin())) {
      if (keys.size() != typed.size()) return {KeyMatch::Prefix, place, BKnone};
      return {KeyMatch::Exact, place, static_cast<BrowseCommand>(table[place + keys.size() + 1])};
    }
    place += keys.size() + 2;
  }
  return {};
}

BrowseCommand GetBrowseCommand(const BrowserKeyArray& table, const KeyReader& read_key, std::uint16_t& last_key) {
  KeyBytes typed;
  for (;;) {
    last_key = read_key();
    const auto ch = static_cast<std::uint8_t>(last_key & 0xFF);
    if (ch != 0 && typed.count > 0 && UpperCaseSecondKey) {
      typed.AppendByte(SecondKeyByte(ch));
    } else {
      typed.Append(last_key);
    }
    const KeyLookupResult found = KeyLookup(table, typed.View());
    if (found.match == KeyMatch::Exact) return found.command;
    // A prefix is shorter than the entry's four bytes at most; only a
    // damaged table could lead further.
    if (found.match == KeyMatch::None || typed.count >= MaxKeyBytes) {
      return typed.count == 1 && Printable(typed.bytes[0]) ? BKchar : BKnone;
    }
  }
}

bool AddBrowseCommand(BrowserKeyArray& table, BrowseCommand command, int key_count, std::uint16_t first_key,
                      std::uint16_t second_key) {
  if (key_count != 1 && key_count != 2) return false;
  KeyBytes bytes;
  bytes.Append(first_key);
  if (key_count == 2) bytes.Append(second_key);
  const std::span<const std::uint8_t> keys = bytes.View();
  const std::size_t n = std::min(keys.size(), MaxKeyBytes);  // two keys: at most four bytes

  const KeyLookupResult found = KeyLookup(table, keys);
  if (found.match == KeyMatch::Prefix) return false;
  if (found.match == KeyMatch::Exact) {
    table[found.place + n + 1] = static_cast<std::uint8_t>(command);
    if (command == BKnone) std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(found.place) + 1, n, 0xFF);
    return true;
  }
  const auto length = static_cast<std::uint8_t>(n + 1);
  const std::size_t place = FreePlace(table, length);
  if (place + n + 2 > table.size()) return false;
  table[place] = length;
  std::copy(keys.begin(), keys.end(), table.begin() + static_cast<std::ptrdiff_t>(place) + 1);
  table[place + n + 1] = static_cast<std::uint8_t>(command);
  return true;
}

bool AddBrowseCommand(BrowseCommand command, int key_count, std::uint16_t first_key, std::uint16_t second_key) {
  return AddBrowseCommand(BrowserKeys(), command, key_count, first_key, second_key);
}

}  // namespace browse
