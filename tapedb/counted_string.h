// Counted strings: the text fields of records, keys and settings.
//
//   byte 0        length L (0..N)
//   bytes 1..N    characters (code page 437); bytes after L carry no meaning
//
// A CountedString<N> occupies exactly N + 1 bytes with alignment 1, so it can
// sit inside structures that lie in memory byte for byte as they lie on disk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace tapedb {

template <std::size_t N>
struct CountedString {
  static_assert(N >= 1 && N <= 255, "a length byte counts at most 255 characters");
  static constexpr std::size_t Capacity = N;

  std::uint8_t length;
  char chars[N];

  // The current text. A length byte beyond N (a damaged record) reads as N.
  constexpr std::string_view View() const { return {chars, std::min<std::size_t>(length, N)}; }
  // Stores at most N characters of `text`. The bytes after the new length
  // keep what they held, as an assignment to such a string always did.
  constexpr void Set(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.data(), n, chars);
    length = static_cast<std::uint8_t>(n);
  }
  // All N + 1 bytes, length byte first, as entry fields are bound to them.
  std::span<std::uint8_t, N + 1> Bytes() {
    return std::span<std::uint8_t, N + 1>(reinterpret_cast<std::uint8_t*>(this), N + 1);
  }
};

// A counted string holding `text`, every byte after it zero.
template <std::size_t N>
constexpr CountedString<N> MakeCountedString(std::string_view text) {
  CountedString<N> s{};
  s.Set(text);
  return s;
}

// Compares as strings: length and characters, not the bytes after them.
template <std::size_t N>
constexpr bool SameText(const CountedString<N>& a, const CountedString<N>& b) {
  return a.View() == b.View();
}

static_assert(sizeof(CountedString<30>) == 31);
static_assert(alignof(CountedString<30>) == 1);
static_assert(std::is_trivially_copyable_v<CountedString<30>>);
static_assert(std::is_standard_layout_v<CountedString<30>>);

}  // namespace tapedb
