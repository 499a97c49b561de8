// The keys a rebuild enters, built while the copy has each record in hand,
// so that the index passes need not read the data file once per index.
// Internal to the rebuild.
//
// The store is a stream in record order: per record, for key 1 … KeyCount,
// one length byte and the key's characters. It lives in chunks taken from
// the notional heap as it grows; when the heap has no room for the next
// chunk the store gives up (Holding() false) and the passes read records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace isam {

class RebuildKeys {
 public:
  explicit RebuildKeys(int key_count) : key_count_(key_count) {}
  ~RebuildKeys() { Release(); }
  RebuildKeys(const RebuildKeys&) = delete;
  RebuildKeys& operator=(const RebuildKeys&) = delete;

  // Appends the next record's keys (each at most 55 characters); gives the
  // store up when there is no room.
  void Add(const std::string_view* keys);
  // True while every record added so far is held.
  bool Holding() const { return holding_; }
  int32_t Records() const { return records_; }
  // Gives the chunks back to the heap; the store then holds no record.
  void Release();

  // Reads the stream from the first record on.
  class Reader {
   public:
    explicit Reader(const RebuildKeys& keys) : keys_(keys) {}
    // Key k (1 … KeyCount) of the next record; moves on to that record.
    std::string_view Next(int k);

   private:
    const RebuildKeys& keys_;
    size_t chunk_ = 0;
    size_t at_ = 0;
  };

 private:
  struct Chunk {
    std::unique_ptr<uint8_t[]> bytes;
    size_t used = 0;
  };
  bool Room(size_t bytes);

  const int key_count_;
  std::vector<Chunk> chunks_;
  int32_t records_ = 0;
  bool holding_ = true;
};

}  // namespace isam
