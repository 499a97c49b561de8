// The browser's key table: key sequences of one or two keys and the browser
// command each one gives.
//
//   BrowserKeyArray, 200 bytes: entries one after another, then a byte 0
//     byte 0        n + 1, n the number of key bytes that follow (1 to 4)
//     bytes 1..n    the key bytes: a character, or 0 and the scan code of an
//                   extended key (Ctrl-Break, key code 0, is 0 0)
//     byte n + 1    the command; 0 marks an entry switched off
//   The bytes after the end marker are 0. A full table has no end marker.
//   No entry's key bytes are a prefix of another's.
//
// In the program's data image the table follows the counted text
// "browser key array", so that it can be found and changed in the file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "tapedb/counted_string.h"

namespace browse {

// Browser commands, with the values the key table stores. A table may hold
// any byte: 18 to 27 would run a user procedure, which this program has
// none of, so they and the values above BKUser9 do nothing.
enum class BrowseCommand : std::uint8_t {
  BKnone = 0,
  BKchar = 1,  // a printable character bound to nothing
  BKselect = 2,
  BKquit = 3,
  BKfirst = 4,
  BKlast = 5,
  BKleft = 6,
  BKright = 7,
  BKup = 8,
  BKdown = 9,
  BKpageUp = 10,
  BKpageDown = 11,
  BKrefresh = 12,
  BKhelp = 13,
  BKredraw = 14,
  BKmouse = 15,
  BKrowEnd = 16,
  BKrowBegin = 17,
  // Hand the highlighted row back to the caller, as select does.
  BKUser0 = 28,
  BKUser1 = 29,
  BKUser2 = 30,
  BKUser3 = 31,
  BKUser4 = 32,
  BKUser5 = 33,
  BKUser6 = 34,
  BKUser7 = 35,
  BKUser8 = 36,
  BKUser9 = 37,
};
using enum BrowseCommand;

inline constexpr std::size_t BrowserKeyArraySize = 200;
using BrowserKeyArray = std::array<std::uint8_t, BrowserKeyArraySize>;

// The table as the program starts with it: 28 entries in 101 bytes.
extern const BrowserKeyArray DefaultBrowserKeys;

// The label and the program's table, together in initialised data.
struct LabelledKeyArray {
  tapedb::CountedString<17> Label;
  BrowserKeyArray Keys;
};
extern LabelledKeyArray BrowserKeyData;
static_assert(sizeof(LabelledKeyArray) == 18 + BrowserKeyArraySize);

// The program's table.
inline BrowserKeyArray& BrowserKeys() { return BrowserKeyData.Keys; }

// Second and later keys of a sequence: a character is upper-cased, and one
// between 'A' and '_' becomes its control character (Ctrl-Q R is Ctrl-Q Ctrl-R).
extern bool UpperCaseSecondKey;

enum class KeyMatch { None = 0, Prefix = 1, Exact = 2 };

struct KeyLookupResult {
  KeyMatch match = KeyMatch::None;
  std::size_t place = 0;           // offset of the entry's length byte
  BrowseCommand command = BKnone;  // the entry's command for an exact match
};

// The first entry whose key bytes and `typed` agree over the shorter of the
// two: Exact when it has as many key bytes as were typed, else Prefix.
KeyLookupResult KeyLookup(const BrowserKeyArray& table, std::span<const std::uint8_t> typed);

// Source of 16-bit PC key codes.
using KeyReader = std::function<std::uint16_t()>;

// Reads keys until they make a bound sequence (its command) or none
// (BKchar for a single printable character, else BKnone). last_key gets
// each key read.
BrowseCommand GetBrowseCommand(const BrowserKeyArray& table, const KeyReader& read_key, std::uint16_t& last_key);

// Binds one or two keys to a command (BKnone switches the binding off for
// good). True when the binding is in the table afterwards; false for a key
// count other than 1 or 2, a sequence that is a prefix of a bound one or has
// one as its prefix, or a full table, and then nothing changes.
bool AddBrowseCommand(BrowserKeyArray& table, BrowseCommand command, int key_count, std::uint16_t first_key,
                      std::uint16_t second_key);
// The same on the program's table.
bool AddBrowseCommand(BrowseCommand command, int key_count, std::uint16_t first_key, std::uint16_t second_key = 0);

}  // namespace browse
