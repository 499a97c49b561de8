#include "tapes/database_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/dosfile.h"
#include "platform/dosname.h"
#include "tapedb/tapedb.h"

namespace tapes {

std::optional<MappedFile> MappedFile::Open(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  MappedFile file;
  if (::fstat(fd, &status) != 0) {
    reason = path + ": " + std::strerror(errno);
  } else if (status.st_size > 0) {
    void* data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
      reason = path + ": " + std::strerror(errno);
    } else {
      file.data_ = static_cast<const std::byte*>(data);
      file.size_ = static_cast<std::size_t>(status.st_size);
    }
  }
  ::close(fd);
  if (!reason.empty()) return std::nullopt;
  return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<std::byte*>(data_), size_);
}

std::optional<DatabaseFiles> DatabaseFiles::Open(const std::string& base, std::string& reason) {
  // Names have no case, as the program looks its files up.
  std::string data_name = platform::ExistingDosName((base + ".DAT").c_str());
  std::string index_name = platform::ExistingDosName((base + ".IX").c_str());
  auto data = MappedFile::Open(data_name, reason);
  if (!data) return std::nullopt;
  auto index = MappedFile::Open(index_name, reason);
  if (!index) return std::nullopt;
  return DatabaseFiles(std::move(data_name), std::move(*data), std::move(index_name), std::move(*index));
}

void DatabaseFiles::Copy(std::span<const std::byte> from, void* to) const {
  if (platform::CopyOutOfMapping(to, from.data(), from.size())) return;
  const bool data = from.data() >= Data().data() && from.data() < Data().data() + Data().size();
  throw ReadError((data ? data_name_ : index_name_) +
                  ": could not be read: another program cut it short while it was read");
}

int32_t DatabaseFiles::Link(int32_t n) const {
  std::array<std::byte, 4> link;
  Copy(TapeBytes(n).first<4>(), link.data());
  return Int32At(link, 0);
}

std::optional<DataHeader> DatabaseFiles::Header() const {
  if (Data().size() < isam::DataHeaderLen) return std::nullopt;
  std::array<std::byte, isam::DataHeaderLen> bytes;
  Copy(Data().first<isam::DataHeaderLen>(), bytes.data());
  return DataHeader{Int32At(bytes, isam::kFirstFreeAt),
                    Int32At(bytes, isam::kNumberFreeAt),
                    Int32At(bytes, isam::kNumRecAt),
                    Int32At(bytes, isam::kRecLenAt),
                    static_cast<uint8_t>(bytes[isam::kKeyCountAt]),
                    static_cast<uint8_t>(bytes[isam::InUseOffset])};
}

int64_t DatabaseFiles::TapeSlots() const { return static_cast<int64_t>(Data().size() / tapedb::TapeRecordLength) - 1; }

std::span<const std::byte, tapedb::TapeRecordLength> DatabaseFiles::TapeBytes(int32_t n) const {
  return Data().subspan(static_cast<std::size_t>(n) * tapedb::TapeRecordLength).first<tapedb::TapeRecordLength>();
}

void DatabaseFiles::ReadTape(int32_t n, tapedb::TapeRecord& tape) const { Copy(TapeBytes(n), &tape); }

namespace {

// A tape's place in the artist index: its artist key (tapedb's own), then
// its record number.
struct ArtistPlace {
  // The key's first 8 bytes as one big-endian number, its tail zero: most
  // comparisons of the sort are settled by it alone. A key that is a prefix
  // of another compares lower either way, so the order is the same.
  uint64_t head;
  std::array<char, tapedb::TapeKeyLen> key;
  uint8_t length;
  int32_t n;

  bool operator<(const ArtistPlace& other) const {
    if (head != other.head) return head < other.head;
    const int c = std::memcmp(key.data(), other.key.data(), std::min(length, other.length));
    if (c != 0) return c < 0;
    return length != other.length ? length < other.length : n < other.n;
  }
};

constexpr std::size_t ArtistAt = offsetof(tapedb::TapeRecord, Artist);

// The bytes of a record up to the end of its artist.
using RecordHead = std::array<std::byte, ArtistAt + 1 + tapedb::TapeKeyLen>;

ArtistPlace PlaceOf(const RecordHead& record, int32_t n) {
  ArtistPlace place{0, {}, std::min<uint8_t>(static_cast<uint8_t>(record[ArtistAt]), tapedb::TapeKeyLen), n};
  std::memcpy(place.key.data(), record.data() + ArtistAt + 1, place.length);
  tapedb::MakeTapeKey(tapedb::ArtistKey, std::span(place.key).first(place.length));
  for (std::size_t i = 0; i < sizeof place.head; ++i)
    place.head = place.head << 8 | static_cast<uint8_t>(i < place.key.size() ? place.key[i] : 0);
  return place;
}

}  // namespace

std::vector<int32_t> TapesInArtistOrder(const DatabaseFiles& files) {
  const auto header = files.Header();
  const int64_t last = header ? std::min<int64_t>(header->num_rec, files.TapeSlots()) : 0;
  std::vector<ArtistPlace> places;
  places.reserve(static_cast<std::size_t>(std::max<int64_t>(last, 0)));
  RecordHead head;
  for (int32_t n = 1; n <= last; ++n) {
    files.Copy(files.TapeBytes(n).first<head.size()>(), head.data());
    if (Int32At(head, 0) == 0) places.push_back(PlaceOf(head, n));
  }
  std::sort(places.begin(), places.end());
  std::vector<int32_t> order;
  order.reserve(places.size());
  for (const ArtistPlace& place : places) order.push_back(place.n);
  return order;
}

}  // namespace tapes
