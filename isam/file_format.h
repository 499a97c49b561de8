// The engine's two files byte for byte: the one description of their layout,
// used by the engine, by sondrix-tapes (which reads the files without the
// engine) and by the tests that look at the bytes. All integers are
// little-endian, 32-bit values two's complement; positions are 64-bit.
//
// Data file (NAME.DAT): fixed-length slots of RecLen bytes, slot n at byte
// n × RecLen. Slot 0 is the header record; its first 21 bytes are the
// DataHeader, the rest zero.
//
//   DataHeader (slot 0)
//   offset width  field
//      0     4    FirstFree   most recently deleted record; -1: chain empty
//      4     4    NumberFree  records on the deleted-record chain
//      8     4    NumRec      highest record number handed out
//     12     4    RecLen      record length in bytes
//     16     4    KeyCount    indexes (0-100); read back from byte 16 only
//     20     1    InUse       1 while changed since the last proper close
//
//   Record (slots 1, 2, ...)
//      0     4    DeletedLink live: 0; deleted: next deleted record or -1
//      4  RecLen-4            the application's bytes
//
// Index file (NAME.IX): records of IndexRecLen bytes, the sum of every
// index's PageLen. Index k owns the section at SectionOffset_k of each
// record (the PageLens of the indexes before it), so all indexes share page
// numbers; page p of index k lies at byte p × IndexRecLen + SectionOffset_k.
// Record 0 holds the headers; page number 0 is never a page (root 0: empty
// index; child 0: no child).
//
//   IndexHeader (at SectionOffset_k of record 0; the rest of it is zero)
//   offset width  field
//      0     4    FirstFree   most recently released page; -1: none
//      4     4    NumberFree  pages on the free-page chain
//      8     4    NumPages    highest page number this index has used
//     12     4    PageLen     6 + 62 × (KeyLen + 9)
//     16     4    Root        root page; 0 when the index is empty
//     20     1    AllowDup    1 when equal keys may be stored
//     21     1    reserved    written 0, never read
//     22     4    NumKeys     keys stored in the index
//
//   IndexPage on disk (PageLen bytes; only the used part is ever written)
//      0     2    ItemCount   items on the page, 0-62
//      2     4    Leftmost    child below item 1; 0 on a leaf
//      6  n × (KeyLen + 9)    items, packed, ascending
//
//   PageItem on disk (KeyLen + 9 bytes); in memory the stride is 64
//      0     4    DataRef     record number of the key's data record
//      4     4    PageRef     child between this item and the next; 0: leaf
//      8  1 + KeyLen          key: length byte, then KeyLen characters
//
// A released slot or page holds the next released one (or -1) in its first
// four bytes.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "isam/isam.h"
#include "isam/little_endian.h"

namespace isam {

// Both headers open with their free chain.
inline constexpr int kFirstFreeAt = 0;
inline constexpr int kNumberFreeAt = 4;

// The DataHeader.
inline constexpr int kNumRecAt = 8;
inline constexpr int kRecLenAt = 12;
inline constexpr int kKeyCountAt = 16;
inline constexpr int InUseOffset = 20;
inline constexpr int DataHeaderLen = 21;
inline constexpr int MinRecLen = DataHeaderLen;
// A record's DeletedLink, and a free slot's link, are its first bytes.
inline constexpr int kLinkLen = 4;

// The IndexHeader.
inline constexpr int kNumPagesAt = 8;
inline constexpr int kPageLenAt = 12;
inline constexpr int kRootAt = 16;
inline constexpr int kAllowDupAt = 20;
inline constexpr int kNumKeysAt = 22;
inline constexpr int kIndexHeaderLen = 26;

// An IndexPage and its items (the same offsets in memory).
inline constexpr int ItemCountAt = 0;
inline constexpr int LeftmostAt = 2;
inline constexpr int PageHeaderLen = 6;
inline constexpr int DataRefAt = 0;
inline constexpr int PageRefAt = 4;
inline constexpr int KeyAt = 8;

// The length of an item on disk, of a whole page, and of a page's used part.
constexpr int DiskItemLen(int key_len) { return key_len + 9; }
constexpr int32_t PageLenFor(int key_len) { return PageHeaderLen + PageSize * DiskItemLen(key_len); }
constexpr int32_t UsedPageLen(int item_count, int key_len) { return PageHeaderLen + item_count * DiskItemLen(key_len); }

// The same fields read from a file's bytes as a reader holds them.
inline int16_t Int16At(std::span<const std::byte> bytes, std::size_t at) {
  assert(at + 2 <= bytes.size());
  return GetInt16(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}
inline int32_t Int32At(std::span<const std::byte> bytes, std::size_t at) {
  assert(at + 4 <= bytes.size());
  return GetInt32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}
inline int32_t Int32At(std::string_view bytes, std::size_t at) { return Int32At(std::as_bytes(std::span(bytes)), at); }

}  // namespace isam
