// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78, initial value and
// final xor 0xFFFFFFFF): the check of the engine's record journal. Computed
// with the processor's CRC32 instruction where there is one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace isam {

uint32_t Crc32c(const uint8_t* bytes, size_t n);
// The same without the processor's help, eight bytes a step.
uint32_t Crc32cPortable(const uint8_t* bytes, size_t n);

}  // namespace isam
