#include "config/user_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace config {
namespace detail {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* user = ::getpwuid(::getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

// Every folder of `folder` that is missing, made for this user alone.
bool MakeFolders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool WriteAll(int fd, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

template <std::size_t N>
bool WithinWidth(const tapedb::CountedString<N>& s) {
  return s.length <= N;
}

bool StringsWithinWidths(const SettingsBlock& b) {
  return WithinWidth(b.PrinterPort) && WithinWidth(b.StartCompressed) && WithinWidth(b.StopCompressed) &&
         WithinWidth(b.FormFeed) && WithinWidth(b.EightLinesPerInch) && WithinWidth(b.ResetPrinter) &&
         WithinWidth(b.DatabaseName);
}

}  // namespace

ProgramFileAccess AccessOf(const std::string& program_file) {
  struct stat status {};
  if (::stat(program_file.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return ProgramFileAccess::kMissing;
  // A rewrite renames a new copy over the file: its folder must take it.
  const bool writable = ::faccessat(AT_FDCWD, program_file.c_str(), W_OK, AT_EACCESS) == 0 &&
                        ::faccessat(AT_FDCWD, FolderOf(program_file).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  return writable ? ProgramFileAccess::kWritable : ProgramFileAccess::kNotWritable;
}

std::string ShownName(const std::string& path) {
  const std::string home = HomeFolder();
  if (home != "/" && path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

std::string WriteUserSettings(const std::string& path, const SettingsBlock& block) {
  const std::string folder = FolderOf(path);
  if (!MakeFolders(folder)) return std::strerror(errno);
  std::string copy = folder + "/.settings.XXXXXX";
  const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const bool written = WriteAll(fd, &block, sizeof block) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (::close(fd) != 0 || !written || std::rename(copy.c_str(), path.c_str()) != 0) {
    const int error = written ? errno : write_error;
    ::unlink(copy.c_str());
    return std::strerror(error);
  }
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

UserFile ReadUserSettings(const std::string& path, SettingsBlock& out) {
  // A file out of this user's reach (a home folder of another user, as
  // sudo leaves HOME) is as good as none.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return UserFile::kNone;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return UserFile::kDamaged;
  SettingsBlock block;
  char extra;
  const bool whole = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                     ::read(fd, &block, sizeof block) == static_cast<ssize_t>(sizeof block) &&
                     ::read(fd, &extra, 1) == 0;
  ::close(fd);
  if (!whole || !StringsWithinWidths(block)) return UserFile::kDamaged;
  out = block;
  return UserFile::kSound;
}

}  // namespace detail

std::string UserSettingsFileName() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const std::string base =
      config_home != nullptr && config_home[0] == '/' ? config_home : detail::HomeFolder() + "/.config";
  return base + "/sondrix/settings";
}

}  // namespace config
