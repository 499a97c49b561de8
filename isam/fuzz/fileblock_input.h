// The input of the Fileblock target, shared with the program that makes its
// seeds:
//
//   byte 0   the sound copy of F to start from (Shape, modulo kShapes)
//   byte 1   the PageStack's size (BuffersFor)
//   byte 2   how many damages follow (modulo kMaxDamages + 1)
//   damages  each: a kind byte, a 32-bit offset, then what the kind needs
//            (a record journal, F.JNL, is one of them)
//   rest     the script: operations on the opened Fileblock, one after
//            another, each an Op byte and its arguments
//
// All integers are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace isam::fuzz {

inline constexpr int kMaxDamages = 8;

// A damage: bit 0 of the kind byte picks the file (0 the data file, 1 the
// index file), the rest what is done to it.
enum class DamageKind : uint8_t {
  Bytes,    // a count byte (1 … 8 used), then bytes written at the offset
  Cut,      // the file cut at the offset (modulo its size + 1)
  Header,   // a header field (the offset picks which), then a 32-bit value
  Journal,  // a count byte, then that many bytes: F.JNL (file and offset
            // unused), replayed at the open when the data file is in use
};
inline constexpr int kDamageKinds = 4;

// Script operations; each reads the arguments named, in order.
enum class Op : uint8_t {
  AddKey,        // k, key
  DeleteKey,     // k, key
  FindKey,       // k, key, direction byte (signed)
  SearchKey,     // k, key
  NextKeys,      // k, count byte
  PrevKeys,      // k, count byte
  ClearKey,      // k
  ApproxKeyPos,  // k, key, 16-bit scale
  ApproxKeyAt,   // k, 16-bit position, 16-bit scale
  AddRec,        // 16-bit n (the record made as RecordOf(n))
  GetRec,        // record number
  PutRec,        // record number, 16-bit n
  DeleteRec,     // record number (only a live one is deleted)
  SeqSearch,     // k, on byte
  Reopen,        // (none)
  Walk,          // k (every entry from the first)
  DeleteAt,      // k, steps byte (the entry reached is deleted)
};
inline constexpr int kOps = 17;

// A key argument: a selector byte and a 16-bit n. An even selector gives
// KeyOf(k, n), the key of a record the sound copies hold; an odd one takes
// selector / 2 (at most 60) bytes from the input as the key and n as its
// record number.
// A record number argument: a 32-bit signed value.

struct Damage {
  uint8_t kind;  // DamageKind × 2 + file
  uint32_t offset;
  std::string what;  // the bytes or the 32-bit value
};

// One input of the Fileblock target.
std::string FileblockInput(uint8_t shape, uint8_t buffers, const std::vector<Damage>& damages,
                           const std::string& script);

// Little-endian bytes, and script pieces for the seeds.
std::string U16Bytes(uint16_t v);
std::string U32Bytes(uint32_t v);
std::string OpBytes(Op op);
// A key argument naming KeyOf(k, n).
std::string StoredKey(uint16_t n);

}  // namespace isam::fuzz
