#include "tests/support/scratch.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& why) {
  throw std::runtime_error("ScratchDir: " + what + " " + path + ": " + why);
}

}  // namespace

ScratchDir::ScratchDir(std::string_view prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string templ = base + "/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so templ holds the real folder name afterwards.
  if (!mkdtemp(templ.data())) Fail("cannot create", templ, strerror(errno));
  std::error_code ec;
  fs::path abs = fs::absolute(templ, ec);
  path_ = ec ? templ : abs.lexically_normal().string();
}

ScratchDir::~ScratchDir() {
  const char* keep = getenv("SONDRIX_KEEP_SCRATCH");
  // An empty value or "0" counts as not set.
  if (keep && *keep && std::string_view(keep) != "0") {
    std::fprintf(stderr, "ScratchDir: kept %s\n", path_.c_str());
    return;
  }
  std::error_code ec;
  // Folders made read-only by a test would stop the removal: open them up first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    // is_directory follows links, so links are ruled out separately; otherwise the mode of a
    // folder outside the tree could change. The change is made before the iterator steps into the
    // folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ec);
  if (ec) std::fprintf(stderr, "ScratchDir: cannot remove %s: %s\n", path_.c_str(), ec.message().c_str());
}

std::string ScratchDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string ScratchDir::CopyIn(const std::string& source, std::string_view name) const {
  std::string target = File(name.empty() ? fs::path(source).filename().string() : std::string(name));
  std::error_code ec;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) Fail("cannot copy " + source + " to", target, ec.message());
  struct stat st;
  if (stat(source.c_str(), &st) != 0) Fail("cannot stat", source, strerror(errno));
  // Overwriting an existing file may leave its old mode, so the source's is set explicitly. The
  // mask drops the file type bits from st_mode.
  if (chmod(target.c_str(), st.st_mode & 07777) != 0) Fail("cannot chmod", target, strerror(errno));
  return target;
}

std::string ScratchDir::Write(std::string_view name, std::string_view bytes, mode_t mode) const {
  std::string target = File(name);
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) Fail("cannot create", target, strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk shows in the check that
    // follows.
    out.close();
    if (!out) Fail("cannot write", target, strerror(errno));
  }
  if (chmod(target.c_str(), mode) != 0) Fail("cannot chmod", target, strerror(errno));
  return target;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) Fail("cannot open", path, strerror(errno));
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) Fail("cannot read", path, strerror(errno));
  return bytes;
}

std::string ScratchDir::Read(std::string_view name) const { return ReadWholeFile(File(name)); }

bool ScratchDir::Exists(std::string_view name) const {
  std::error_code ec;
  // The link itself is examined, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(File(name), ec));
}

std::vector<std::string> ScratchDir::List() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(path_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  // An error part way also ends the loop, so a partial list is never returned.
  if (ec) Fail("cannot list", path_, ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
