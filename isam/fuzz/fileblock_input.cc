#include "isam/fuzz/fileblock_input.h"

namespace isam::fuzz {

std::string U16Bytes(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string U32Bytes(uint32_t v) {
  return U16Bytes(static_cast<uint16_t>(v)) + U16Bytes(static_cast<uint16_t>(v >> 16));
}

std::string OpBytes(Op op) { return std::string(1, static_cast<char>(op)); }

// The zero selector is even, so the target looks the key up by n; n = 300 gives the bytes 00 2C
// 01.
std::string StoredKey(uint16_t n) { return std::string(1, '\0') + U16Bytes(n); }

std::string FileblockInput(uint8_t shape, uint8_t buffers, const std::vector<Damage>& damages,
                           const std::string& script) {
  std::string input = {static_cast<char>(shape), static_cast<char>(buffers), static_cast<char>(damages.size())};
  for (const Damage& d : damages) {
    input += static_cast<char>(d.kind);
    input += U32Bytes(d.offset);
    const auto kind = static_cast<DamageKind>(d.kind >> 1);
    if (kind == DamageKind::Bytes || kind == DamageKind::Journal) {
      input += static_cast<char>(d.what.size());
    }
    input += d.what;
  }
  return input + script;
}

}  // namespace isam::fuzz
