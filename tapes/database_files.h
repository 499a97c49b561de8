// A read-only view of a tape database's two files, mapped into memory, for
// the commands that only read (and for the check, which must see the bytes
// as they are on disk). It never writes and needs no write permission. The
// files' layout is the engine's own, isam/file_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "isam/file_format.h"
#include "tapedb/tape_record.h"

namespace tapes {

using isam::Int32At;

// A file of the database that could not be read as it was mapped.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct DataHeader {
  int32_t first_free;
  int32_t number_free;
  int32_t num_rec;
  int32_t rec_len;
  uint8_t key_count;
  uint8_t in_use;
};

struct IndexHeader {
  int32_t first_free;
  int32_t number_free;
  int32_t num_pages;
  int32_t page_len;
  int32_t root;
  uint8_t allow_dup;
  int32_t num_keys;
};

class MappedFile {
 public:
  // Maps `path` for reading; nothing, with the system's reason, when it
  // cannot be opened or mapped.
  static std::optional<MappedFile> Open(const std::string& path, std::string& reason);
  MappedFile(MappedFile&&) noexcept;
  MappedFile& operator=(MappedFile&&) noexcept;
  ~MappedFile();
  std::span<const std::byte> Bytes() const { return {data_, size_}; }

 private:
  MappedFile() = default;
  const std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

class DatabaseFiles {
 public:
  // Maps `base`.DAT and `base`.IX; nothing, with the file and the reason,
  // when one cannot be read.
  static std::optional<DatabaseFiles> Open(const std::string& base, std::string& reason);

  const std::string& DataName() const { return data_name_; }
  const std::string& IndexName() const { return index_name_; }
  std::span<const std::byte> Data() const { return data_.Bytes(); }
  std::span<const std::byte> Index() const { return index_.Bytes(); }

  // Copies bytes of one of the files out of its mapping, as the engine
  // reads through one: a file cut short underneath by another program
  // throws ReadError instead of ending the process with a bus error. Every
  // read of the files' bytes goes through it.
  void Copy(std::span<const std::byte> from, void* to) const;

  // The data header; nothing when the file is shorter than one.
  std::optional<DataHeader> Header() const;
  // Slots 1 … of the tape's length that the file holds whole.
  int64_t TapeSlots() const;
  // The tape in slot n (1 ≤ n ≤ TapeSlots()).
  void ReadTape(int32_t n, tapedb::TapeRecord& tape) const;
  // Where the tape in slot n lies in the mapping, to be read through Copy.
  std::span<const std::byte, tapedb::TapeRecordLength> TapeBytes(int32_t n) const;
  // The DeletedLink of slot n.
  int32_t Link(int32_t n) const;
  // Asks the memory caches for the tape in slot n, ahead of its reading.
  void Prefetch(int32_t n) const {
    const std::byte* record = TapeBytes(n).data();
    for (std::size_t at = 0; at < tapedb::TapeRecordLength; at += 64) __builtin_prefetch(record + at);
  }
  // Whether slot n holds a live tape (its DeletedLink is 0).
  bool IsLive(int32_t n) const { return Link(n) == 0; }

 private:
  DatabaseFiles(std::string data_name, MappedFile data, std::string index_name, MappedFile index)
      : data_name_(std::move(data_name)),
        data_(std::move(data)),
        index_name_(std::move(index_name)),
        index_(std::move(index)) {}
  std::string data_name_;
  MappedFile data_;
  std::string index_name_;
  MappedFile index_;
};

// The live tapes among the header's records, by record number, in artist
// order (the artist key, then the record number: the order of the artist
// index). Tapes whose artist is empty come first, as their key is.
std::vector<int32_t> TapesInArtistOrder(const DatabaseFiles& files);

}  // namespace tapes
