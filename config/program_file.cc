#include "config/program_file.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace config {
namespace {

// What /proc/self/exe adds to the name once the file has been replaced.
constexpr std::string_view DeletedMark = " (deleted)";

// A search of the loaded objects for the one holding [address, address + size).
struct ImageSearch {
  std::uintptr_t address;
  std::size_t size;
  std::optional<FileBytes> found;
};

// The place in the file of the range, when `segment` holds it whole in its
// file-backed part (not in the zero-filled rest of memory).
std::optional<std::uint64_t> OffsetInSegment(const ImageSearch& search, std::uintptr_t load_bias,
                                             const ElfW(Phdr) & segment) {
  const std::uintptr_t start = load_bias + segment.p_vaddr;
  if (segment.p_type != PT_LOAD || search.address < start || search.address + search.size > start + segment.p_filesz)
    return std::nullopt;
  return search.address - load_bias - segment.p_vaddr + segment.p_offset;
}

// Searches the program itself only: dl_iterate_phdr visits it first.
int FindInProgram(dl_phdr_info* info, std::size_t, void* data) {
  auto& search = *static_cast<ImageSearch*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    if (const auto offset = OffsetInSegment(search, info->dlpi_addr, info->dlpi_phdr[i])) {
      search.found = FileBytes{*offset, {reinterpret_cast<const std::byte*>(search.address), search.size}};
      break;
    }
  }
  return 1;
}

int FindHeaderTable(dl_phdr_info* info, std::size_t, void* data) {
  auto& table = *static_cast<std::span<const std::byte>*>(data);
  table = {reinterpret_cast<const std::byte*>(info->dlpi_phdr), info->dlpi_phnum * sizeof(ElfW(Phdr))};
  return 1;
}

// Closes the descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Moves all of `bytes` at `offset` with pread or pwrite, which may move less.
template <typename Bytes, typename Transfer>
bool TransferAll(Bytes bytes, std::uint64_t offset, Transfer transfer) {
  while (!bytes.empty()) {
    const ssize_t n = transfer(bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool ReadAt(int fd, std::uint64_t offset, std::span<std::byte> out) {
  return TransferAll(out, offset,
                     [fd](std::span<std::byte> b, off_t at) { return ::pread(fd, b.data(), b.size(), at); });
}

bool WriteAt(int fd, std::uint64_t offset, std::span<const std::byte> bytes) {
  return TransferAll(bytes, offset,
                     [fd](std::span<const std::byte> b, off_t at) { return ::pwrite(fd, b.data(), b.size(), at); });
}

bool Holds(int fd, const FileBytes& expected) {
  std::vector<std::byte> found(expected.bytes.size());
  return ReadAt(fd, expected.offset, found) && std::equal(found.begin(), found.end(), expected.bytes.begin());
}

bool CopyAll(int from, int to, std::uint64_t size) {
  std::vector<std::byte> buffer(1 << 16);
  for (std::uint64_t at = 0; at < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
    const std::span<std::byte> chunk(buffer.data(), n);
    if (!ReadAt(from, at, chunk) || !WriteAt(to, at, chunk)) return false;
    at += n;
  }
  return true;
}

// The copy holds every byte of the source but `change`, and its mode.
bool WriteCopy(int source, const struct stat& status, int copy, const FileBytes& change) {
  return CopyAll(source, copy, static_cast<std::uint64_t>(status.st_size)) &&
         WriteAt(copy, change.offset, change.bytes) && ::fchmod(copy, status.st_mode & 07777) == 0 &&
         ::fsync(copy) == 0;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CopyNameTemplate(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return FolderOf(path) + "/." + name + ".XXXXXX";
}

// The rename is already done; a folder that cannot be synced only leaves
// the new name less certain to survive a power cut, so it is not a failure.
void SyncFolder(const std::string& folder) {
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

bool ReplaceWithCopy(const std::string& path, int source, const struct stat& status, const FileBytes& change) {
  std::string copy_name = CopyNameTemplate(path);
  const int copy = ::mkostemp(copy_name.data(), O_CLOEXEC);
  if (copy < 0) return false;
  const bool written = WriteCopy(source, status, copy, change);
  const bool closed = ::close(copy) == 0;
  if (!written || !closed || std::rename(copy_name.c_str(), path.c_str()) != 0) {
    ::unlink(copy_name.c_str());
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

// The whole file, or nothing.
std::optional<std::vector<std::byte>> ReadWhole(const std::string& path) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::vector<std::byte> bytes(static_cast<std::size_t>(status.st_size));
  if (!ReadAt(fd.get(), 0, bytes)) return std::nullopt;
  return bytes;
}

// A table entry of type T at `offset` of the file, when it lies inside.
template <typename T>
std::optional<T> EntryAt(std::span<const std::byte> file, std::uint64_t offset) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return std::nullopt;
  T entry;
  std::memcpy(&entry, file.data() + offset, sizeof entry);
  return entry;
}

// The section header named `name`, from the file's table of section names.
std::optional<ElfW(Shdr)> SectionNamed(std::span<const std::byte> file, const ElfW(Ehdr) & header,
                                       std::string_view name) {
  const auto section = [&](std::uint64_t index) {
    return EntryAt<ElfW(Shdr)>(file, header.e_shoff + index * header.e_shentsize);
  };
  if (header.e_shentsize < sizeof(ElfW(Shdr))) return std::nullopt;
  const auto names = section(header.e_shstrndx);
  if (!names || names->sh_offset > file.size()) return std::nullopt;
  const std::size_t names_size = std::min<std::uint64_t>(names->sh_size, file.size() - names->sh_offset);
  const std::string_view strings(reinterpret_cast<const char*>(file.data() + names->sh_offset), names_size);
  for (ElfW(Half) s = 0; s < header.e_shnum; ++s) {
    const auto candidate = section(s);
    if (!candidate || candidate->sh_name >= strings.size()) continue;
    const std::string_view found = strings.substr(candidate->sh_name);
    if (found.substr(0, found.find('\0')) == name) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> SectionOffsetIn(const std::string& path, std::string_view section, std::size_t size) {
  const auto file = ReadWhole(path);
  if (!file) return std::nullopt;
  const auto header = EntryAt<ElfW(Ehdr)>(*file, 0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  const auto found = SectionNamed(*file, *header, section);
  if (!found || found->sh_type != SHT_PROGBITS || found->sh_size != size || found->sh_offset > file->size() ||
      file->size() - found->sh_offset < size)
    return std::nullopt;
  return found->sh_offset;
}

std::string ProgramFileName() {
  std::array<char, 4096> name{};
  const ssize_t n = ::readlink("/proc/self/exe", name.data(), name.size() - 1);
  if (n <= 0) return "/proc/self/exe";
  std::string path(name.data(), static_cast<std::size_t>(n));
  if (path.ends_with(DeletedMark)) path.resize(path.size() - DeletedMark.size());
  return path;
}

std::optional<FileBytes> ImageBytesAt(const void* address, std::size_t size) {
  ImageSearch search{reinterpret_cast<std::uintptr_t>(address), size, std::nullopt};
  ::dl_iterate_phdr(FindInProgram, &search);
  return search.found;
}

std::optional<FileBytes> ImageHeaderTable() {
  std::span<const std::byte> table;
  ::dl_iterate_phdr(FindHeaderTable, &table);
  if (table.empty()) return std::nullopt;
  return ImageBytesAt(table.data(), table.size());
}

bool RewriteProgramFile(const std::string& path, const FileBytes& change, const FileBytes& expected) {
  const Descriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (source.get() < 0 || ::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // The rename would ignore the file's own mode; a file that may not be
  // written is left alone as the old program left it.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if (change.offset + change.bytes.size() > static_cast<std::uint64_t>(status.st_size) ||
      !Holds(source.get(), expected))
    return false;
  return ReplaceWithCopy(path, source.get(), status, change);
}

}  // namespace config
