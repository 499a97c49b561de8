#include "tapes/database_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dosname.h"
#include "tapedb/tapedb.h"

namespace tapes {

int32_t Int32At(std::span<const std::byte> bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(value);
}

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

std::optional<DataHeader> DatabaseFiles::Header() const {
  const auto bytes = Data();
  if (bytes.size() < DataHeaderLength) return std::nullopt;
  return DataHeader{Int32At(bytes, 0),
                    Int32At(bytes, 4),
                    Int32At(bytes, 8),
                    Int32At(bytes, 12),
                    static_cast<uint8_t>(bytes[16]),
                    static_cast<uint8_t>(bytes[20])};
}

int64_t DatabaseFiles::TapeSlots() const {
  return static_cast<int64_t>(Data().size() / tapedb::TapeRecordLength) - 1;
}

std::span<const std::byte> DatabaseFiles::TapeBytes(int32_t n) const {
  return Data().subspan(static_cast<std::size_t>(n) * tapedb::TapeRecordLength, tapedb::TapeRecordLength);
}

void DatabaseFiles::ReadTape(int32_t n, tapedb::TapeRecord& tape) const {
  std::memcpy(&tape, TapeBytes(n).data(), sizeof tape);
}

std::vector<int32_t> TapesInArtistOrder(const DatabaseFiles& files) {
  const auto header = files.Header();
  const int64_t last = header ? std::min<int64_t>(header->num_rec, files.TapeSlots()) : 0;
  std::vector<std::pair<std::string, int32_t>> keys;
  tapedb::TapeRecord tape;
  for (int32_t n = 1; n <= last; ++n) {
    if (!files.IsLive(n)) continue;
    files.ReadTape(n, tape);
    keys.emplace_back(tapedb::TapeKey(tape, tapedb::ArtistKey), n);
  }
  std::ranges::sort(keys);
  std::vector<int32_t> order;
  order.reserve(keys.size());
  for (const auto& [key, n] : keys) order.push_back(n);
  return order;
}

}  // namespace tapes
