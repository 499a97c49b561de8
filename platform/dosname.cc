#include "platform/dosname.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace platform {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameDosName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

// Where the last part of a path starts.
std::size_t LastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string ExistingDosName(const char* name) {
  struct stat st;
  if (::lstat(name, &st) == 0) return name;
  const std::string path(name);
  const std::size_t last = LastPart(path);
  const std::string_view wanted = std::string_view(path).substr(last);
  if (wanted.empty() || wanted == "." || wanted == "..") return path;
  const std::string folder = last == 0 ? "." : path.substr(0, last);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return path;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (SameDosName(entry->d_name, wanted)) return path.substr(0, last) + entry->d_name;
  }
  return path;
}

std::string CreatedDosName(const char* name) {
  std::string path = ExistingDosName(name);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return path;
  std::transform(path.begin() + static_cast<std::ptrdiff_t>(LastPart(path)), path.end(),
                 path.begin() + static_cast<std::ptrdiff_t>(LastPart(path)), Upper);
  return path;
}

}  // namespace platform
