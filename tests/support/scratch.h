// A fresh temporary folder for one test, removed with everything in it when
// the ScratchDir goes out of scope. Set SONDRIX_KEEP_SCRATCH=1 to keep the
// folders for a look after a failure (their paths are printed).
//
// Screen tests run a copy of the program here, since the program writes its
// database files into its current folder and rewrites its own executable:
//   testsupport::ScratchDir dir;
//   std::string bin = dir.CopyIn(testsupport::SondrixBinary());  // dir/sondrix
//   testsupport::Terminal t(testsupport::Options().Cwd(dir.Path()));
//   t.Start({bin});
//
// Every failure (cannot create, copy, write or read) throws std::runtime_error
// naming the file and the reason, which fails the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The whole file at `path` in one read (a character at a time takes
// seconds for a program file under the sanitizers); throws when it cannot.
std::string ReadWholeFile(const std::string& path);

class ScratchDir {
 public:
  // Made under $TMPDIR (or /tmp) as "<prefix>-XXXXXX", mode 0700.
  explicit ScratchDir(std::string_view prefix = "sondrix-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Absolute path, no trailing slash.
  const std::string& Path() const { return path_; }
  // Path() + "/" + name (name may hold sub-folders).
  std::string File(std::string_view name) const;
  // Copies `source` into the folder as `name` (default: the source's file
  // name), keeping its permission bits (so a program stays executable), and
  // returns the new absolute path.
  std::string CopyIn(const std::string& source, std::string_view name = {}) const;
  // Creates or replaces a file with these bytes; returns its path.
  std::string Write(std::string_view name, std::string_view bytes, mode_t mode = 0644) const;
  // The whole file.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Names of the entries directly in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

}  // namespace testsupport
