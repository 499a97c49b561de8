// Helpers shared by the lifecycle tests: key lists, little-endian bytes and
// files written by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "isam/isam.h"

namespace isam::test {

// Entries 1, 2, … of a key list from the given (KeyLen, AllowDup) pairs.
KeyList MakeKeyList(std::initializer_list<KeyListEntry> keys);

// Little-endian bytes of a value.
std::string Le16(uint16_t v);
std::string Le32(int32_t v);

// Creates or replaces a file with exactly these bytes.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A record journal entry: slot's first bytes to become `bytes`.
std::string JournalEntry(int32_t rec_len, int32_t slot, const std::string& bytes);

// What the journal of a Fileblock just made or opened holds: no entry (a
// tag of zeros), at the length of its longest entry.
bool JournalHoldsNoEntry(const std::filesystem::path& path, int32_t rec_len);

// A record of rec_len bytes: DeletedLink, then text, then zero bytes.
std::string RecordBytes(int32_t rec_len, std::string_view text, int32_t deleted_link = 0);

}  // namespace isam::test
