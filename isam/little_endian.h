// Fixed-width little-endian fields in byte buffers: every structure the
// engine keeps in its files is read and written through these.
#pragma once

#include <cstdint>

namespace isam {

inline uint16_t GetUint16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetInt16(const uint8_t* p) { return static_cast<int16_t>(GetUint16(p)); }
inline uint32_t GetUint32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetInt32(const uint8_t* p) { return static_cast<int32_t>(GetUint32(p)); }

inline void PutUint16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutInt16(uint8_t* p, int16_t v) { PutUint16(p, static_cast<uint16_t>(v)); }
inline void PutUint32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutInt32(uint8_t* p, int32_t v) { PutUint32(p, static_cast<uint32_t>(v)); }

}  // namespace isam
