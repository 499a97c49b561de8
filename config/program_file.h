// The running program's own file: its name, where bytes of the loaded image
// lie in it, and rewriting it.
//
// A running program file cannot be opened for writing, so it is rewritten by
// writing a copy beside it and renaming the copy over it: a crash halfway
// leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace config {

// Bytes and the place in the program file where they lie.
struct FileBytes {
  std::uint64_t offset;
  std::span<const std::byte> bytes;
};

// The path of the running program's file, as /proc/self/exe names it (also
// after the file has been replaced by a rewrite).
std::string ProgramFileName();

// The loaded bytes [address, address + size) of the running program and
// their place in its file; nullopt unless they lie, whole, in initialised
// data or code of the program itself.
std::optional<FileBytes> ImageBytesAt(const void* address, std::size_t size);

// The running program's table of program headers and its place in the file.
// A file that holds the same table at the same place was laid out by the
// same link, so offsets found in the image hold for it.
std::optional<FileBytes> ImageHeaderTable();

// Where the program file at `path` holds the section named `section`, of
// exactly `size` bytes of file-backed data (a section of one object, placed
// there by its own attribute). Section headers survive `strip`, so this holds
// for any build of the program, stripped or not. nullopt when the file is not
// such a program.
std::optional<std::uint64_t> SectionOffsetIn(const std::string& path, std::string_view section, std::size_t size);

// Writes a copy of the file at `path` in which `change` replaces the bytes at
// its offset, gives it the file's mode and renames it over `path`. Refuses,
// changing nothing, when the file is missing, is not a regular file, does not
// hold `expected`, is too short for `change`, or when it or its folder may
// not be written.
bool RewriteProgramFile(const std::string& path, const FileBytes& change, const FileBytes& expected);

}  // namespace config
