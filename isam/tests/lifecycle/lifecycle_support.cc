#include "isam/tests/lifecycle/lifecycle_support.h"
#include <cstdio>

#include <gtest/gtest.h>

#include <fstream>

namespace isam::test {

KeyList MakeKeyList(std::initializer_list<KeyListEntry> keys) {
  KeyList list{};
  size_t k = 1;
  // Entry 0 keeps its default value, as keys count from 1.
  for (KeyListEntry entry : keys) list[k++] = entry;
  return list;
}

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Le32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
          static_cast<char>(u >> 24)};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string RecordBytes(int32_t rec_len, std::string_view text, int32_t deleted_link) {
  std::string rec = Le32(deleted_link);
  rec += text;
  rec.resize(static_cast<size_t>(rec_len), '\0');
  return rec;
}

namespace {

// CRC-32C bit by bit, apart from the engine's own.
uint32_t Crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) {
    c ^= static_cast<uint8_t>(ch);
    // The mask is all ones when the low bit is set, otherwise zero.
    for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
  }
  return ~c;
}

}  // namespace

std::string JournalEntry(int32_t rec_len, int32_t slot, const std::string& bytes) {
  std::string e = "JNL1" + Le32(rec_len) + Le32(slot) + Le32(static_cast<int32_t>(bytes.size())) + bytes;
  return e + Le32(static_cast<int32_t>(Crc(e)));
}

bool JournalHoldsNoEntry(const std::filesystem::path& path, int32_t rec_len) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size != static_cast<uintmax_t>(rec_len) + 20) return false;
  char tag[4] = {1, 1, 1, 1};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool read = std::fread(tag, 1, 4, f) == 4;
  std::fclose(f);
  return read && tag[0] == 0 && tag[1] == 0 && tag[2] == 0 && tag[3] == 0;
}

}  // namespace isam::test
