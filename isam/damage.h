// Damage found in a Fileblock's files: what the engine refuses to act on.
// Internal to the engine.
//
// The engine checks what it reads before it acts on it: header values, the
// free chains, and every index page read from the file. What fails a check
// fails the operation before anything more is changed, and marks the
// Fileblock damaged: its close then leaves the InUse byte set, so that the
// next open calls for the rebuild that makes a sound database again.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/index_page.h"

namespace isam {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// clang 14 over libstdc++ (the fuzz build) has no std::source_location: the
// same place from the builtins both compilers have.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) {
    return SourceLocation(file, line, function);
  }
  constexpr SourceLocation() = default;
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return static_cast<unsigned>(line_); }
  constexpr const char* function_name() const { return function_; }

 private:
  constexpr SourceLocation(const char* file, int line, const char* function)
      : file_(file), line_(line), function_(function) {}
  const char* file_ = "";
  int line_ = 0;
  const char* function_ = "";
};
#endif

// Ok false with 10010 (10430), and fb marked damaged. `found` is the check
// that found the damage: the caller's line, kept for DamageFoundAt.
void IndexDamaged(FileblockDescriptor& fb, SourceLocation found = SourceLocation::current());
void DataDamaged(FileblockDescriptor& fb, SourceLocation found = SourceLocation::current());
// Where the latest damage was found, as "file:line (function)"
// (empty before any): for a debugger, a test's failure message and the
// fuzz targets' findings, as the status itself names no place.
std::string DamageFoundAt();

// Header values a Fileblock can have: no negative count, no more free
// slots than slots, a free chain that starts at one of the slots exactly
// when it is counted, a root among the pages, and at least the record
// length of a header.
bool DataHeaderIsSound(const KeyDescriptor& d);
bool IndexHeaderIsSound(const KeyDescriptor& d);

// A page read from an index can be part of its tree: 0 … 62 items, keys
// no longer than its KeyLen, and child references among its pages, either
// all 0 (a leaf) or none.
bool PageIsSound(const PageImage& page, const KeyDescriptor& index);

// Whether the head of a free chain (of slots 1 … highest) can be taken:
// it is one of the slots and the chain is counted.
bool FreeHeadIsSound(const KeyDescriptor& d, int32_t highest);
// Whether link, read from the head, can follow it: the end of the chain
// exactly when the head was the last slot counted, else another slot.
bool FreeLinkIsSound(const KeyDescriptor& d, int32_t highest, int32_t link);

}  // namespace isam
