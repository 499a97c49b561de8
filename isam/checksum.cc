/*
 * Computes the checksum by one of two paths chosen at run time: the processor's instruction, or
 * lookup tables filled at compile time. Both helpers take and return the raw running remainder.
 * The public functions add the initial and final inversion, so the paths agree and an input of no
 * bytes gives 0.
 */
#include "isam/checksum.h"

#include <array>
#include <cstring>

namespace isam {
namespace {

constexpr uint32_t kPolynomial = 0x82F63B78u;

// Table t[k][b]: the remainder of byte b followed by k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  for (size_t k = 1; k < 8; ++k) {
    // Appends one more zero byte: the remainder moves down by a byte, and the byte shifted out is
    // folded back through table 0.
    for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  }
  return t;
}
constexpr auto kTables = MakeTables();

uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];  // little-endian whatever the machine
  return v;
}

uint32_t Portable(uint32_t c, const uint8_t* p, size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    // The running remainder overlaps the first four bytes. p[0] lands lowest with seven bytes
    // after it, hence table 7; p[7] has none, hence table 0.
    const uint64_t v = Load64(p) ^ c;
    c = kTables[7][v & 0xFF] ^ kTables[6][(v >> 8) & 0xFF] ^ kTables[5][(v >> 16) & 0xFF] ^
        kTables[4][(v >> 24) & 0xFF] ^ kTables[3][(v >> 32) & 0xFF] ^ kTables[2][(v >> 40) & 0xFF] ^
        kTables[1][(v >> 48) & 0xFF] ^ kTables[0][v >> 56];
  }
  for (; n > 0; --n, ++p) c = kTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)
// Only this function is compiled for SSE4.2, so HasInstruction must have returned true before it
// is called.
__attribute__((target("sse4.2"))) uint32_t WithInstruction(uint32_t c, const uint8_t* p, size_t n) {
  uint64_t c64 = c;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    c64 = __builtin_ia32_crc32di(c64, v);
  }
  c = static_cast<uint32_t>(c64);
  for (; n > 0; --n, ++p) c = __builtin_ia32_crc32qi(c, *p);
  return c;
}

bool HasInstruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#endif

}  // namespace

uint32_t Crc32c(const uint8_t* bytes, size_t n) {
#if defined(__x86_64__)
  if (HasInstruction()) return ~WithInstruction(0xFFFFFFFFu, bytes, n);
#endif
  return Crc32cPortable(bytes, n);
}

uint32_t Crc32cPortable(const uint8_t* bytes, size_t n) { return ~Portable(0xFFFFFFFFu, bytes, n); }

}  // namespace isam
