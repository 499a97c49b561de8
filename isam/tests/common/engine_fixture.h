// Shared ground for engine tests: a fresh scratch directory per test, a
// PageStack of a chosen size, file contents as bytes, and an open Fileblock
// built by hand (as MakeFileblock leaves one) for tests below the lifecycle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "isam/descriptors.h"
#include "isam/isam.h"

namespace isam::test {

// Each test runs inside its own empty directory, removed afterwards, with a
// clear IsamStatus. The notional free memory, the PageStack and the I/O
// record are put back as they were found.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path scratch_;

 private:
  std::filesystem::path previous_;
  uint64_t free_memory_ = 0;
};

// Builds a PageStack of exactly `buffers` buffers (releasing any earlier
// one); returns InitPageStack's count.
uint32_t InitPageStackOf(int buffers);

// Switches the I/O record of platform/iofault on, from a clean slate.
void WatchIo();

// The whole contents of a file; empty (and a test failure) when it cannot
// be read.
std::string FileBytes(const std::filesystem::path& path);

// The little-endian 32-bit value at an offset of a byte string.
int32_t Int32At(const std::string& bytes, size_t offset);

// An open Fileblock made by hand: <base>.DAT holds rec_len zero bytes with
// the InUse byte 1, and with keys <base>.IX holds index record 0 of zeros;
// the descriptors are set as a freshly made Fileblock's. It is not on the
// open list. Destroying it drops its pages from the PageStack unwritten
// and closes its files, writing nothing.
class HandMadeFileblock {
 public:
  HandMadeFileblock(std::string_view base, int32_t rec_len, std::initializer_list<KeyListEntry> keys = {});
  ~HandMadeFileblock();
  HandMadeFileblock(const HandMadeFileblock&) = delete;
  HandMadeFileblock& operator=(const HandMadeFileblock&) = delete;

  FileblockDescriptor& operator*() { return *fb_; }
  FileblockDescriptor* operator->() { return fb_.get(); }
  Fileblock get() { return fb_.get(); }

  std::string data_name;
  std::string index_name;

 private:
  std::unique_ptr<FileblockDescriptor> fb_;
};

}  // namespace isam::test
