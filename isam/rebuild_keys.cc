/*
 * Stores each record's keys in 1 MiB chunks counted against the platform's memory, and gives them
 * back through a Reader in the order they were added. A chunk is taken only when the last one
 * cannot hold the next record whole, and one refusal ends the holding for good.
 */
#include "isam/rebuild_keys.h"

#include <cstring>

#include "platform/memory.h"

namespace isam {
namespace {

constexpr size_t kChunkBytes = size_t{1} << 20;

}  // namespace

// A record's keys never straddle two chunks.
bool RebuildKeys::Room(size_t bytes) {
  if (!chunks_.empty() && chunks_.back().used + bytes <= kChunkBytes) return true;
  if (platform::LargestFreeBlock() < kChunkBytes || !platform::TakeMemory(kChunkBytes)) return false;
  chunks_.push_back(Chunk{std::unique_ptr<uint8_t[]>(new uint8_t[kChunkBytes]), 0});
  return true;
}

void RebuildKeys::Add(const std::string_view* keys) {
  if (!holding_) return;
  size_t bytes = 0;
  for (int k = 0; k < key_count_; ++k) bytes += 1 + keys[k].size();
  // The record's full length is reserved before its first byte is written, so no partial record is
  // left behind.
  if (!Room(bytes)) {
    Release();
    holding_ = false;
    return;
  }
  Chunk& chunk = chunks_.back();
  for (int k = 0; k < key_count_; ++k) {
    uint8_t* at = chunk.bytes.get() + chunk.used;
    at[0] = static_cast<uint8_t>(keys[k].size());
    std::memcpy(at + 1, keys[k].data(), keys[k].size());
    chunk.used += 1 + keys[k].size();
  }
  ++records_;
}

void RebuildKeys::Release() {
  platform::GiveMemory(chunks_.size() * kChunkBytes);
  chunks_.clear();
  records_ = 0;
}

std::string_view RebuildKeys::Reader::Next(int k) {
  // One test per call is enough, since a chunk's used mark always falls between records.
  if (at_ == keys_.chunks_[chunk_].used) {
    ++chunk_;
    at_ = 0;
  }
  const uint8_t* bytes = keys_.chunks_[chunk_].bytes.get();
  std::string_view key;
  for (int j = 1; j <= keys_.key_count_; ++j) {
    const size_t len = bytes[at_];
    if (j == k) key = std::string_view(reinterpret_cast<const char*>(bytes + at_ + 1), len);
    at_ += 1 + len;
  }
  return key;
}

}  // namespace isam
