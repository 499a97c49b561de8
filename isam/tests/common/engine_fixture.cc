#include "isam/tests/common/engine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "isam/data_file.h"
#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/page_stack.h"
#include "platform/iofault.h"
#include "platform/memory.h"

namespace isam::test {

void EngineTest::SetUp() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "sondrix-engine-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  scratch_ = pattern;
  std::filesystem::current_path(scratch_);
  free_memory_ = platform::FreeMemory();
  ClearIsamStatus();
  IsamStatus.DosError = 0;
  IsamStatus.DosFunction = 0;
}

void EngineTest::TearDown() {
  ReleasePageStack();
  platform::RecordIo(false);
  // Set after the PageStack is released, so the value found at SetUp stands whatever the release
  // did to the count.
  platform::SetFreeMemoryForTests(free_memory_);
  ClearIsamStatus();
  // The test's directory is left before it is removed. The error_code overload keeps a failed
  // removal from throwing.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

uint32_t InitPageStackOf(int buffers) {
  ReleasePageStack();
  platform::SetFreeMemoryForTests(static_cast<uint64_t>(buffers) * PageBufferLen);
  return InitPageStack(0);
}

void WatchIo() { platform::RecordIo(true); }

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t Int32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
  }
  return static_cast<int32_t>(v);
}

namespace {

void SetUpDataDescriptor(FileblockDescriptor& fb, int32_t rec_len) {
  KeyDescriptor& d = fb.Key(0);
  d.FirstFree = -1;
  d.RecLen = rec_len;
  d.HeaderModified = true;
  d.LastSlotWasReused = true;
  fb.InUseWritten = true;
}

void SetUpIndexDescriptor(FileblockDescriptor& fb, int k, KeyListEntry entry) {
  KeyDescriptor& d = fb.Key(k);
  d.KeyLen = entry.KeyLen;
  d.PageLen() = PageLenFor(entry.KeyLen);
  d.SectionOffset = fb.IndexRecLen;
  fb.IndexRecLen += d.PageLen();
  d.FirstFree = -1;
  d.AllowDup = entry.AllowDup != 0;
  d.LastSlotWasReused = true;
  d.HeaderModified = true;
}

}  // namespace

HandMadeFileblock::HandMadeFileblock(std::string_view base, int32_t rec_len, std::initializer_list<KeyListEntry> keys)
    : data_name(std::string(base) + ".DAT"),
      index_name(std::string(base) + ".IX"),
      fb_(std::make_unique<FileblockDescriptor>()) {
  FileblockDescriptor& fb = *fb_;
  fb.KeyCount = static_cast<int8_t>(keys.size());
  for (size_t k = 0; k <= keys.size(); ++k) {
    fb.Keys.push_back(std::make_unique<KeyDescriptor>());
  }
  SetUpDataDescriptor(fb, rec_len);
  int k = 1;
  for (KeyListEntry entry : keys) SetUpIndexDescriptor(fb, k++, entry);

  AssignIsamFile(fb.DataFile, data_name);
  CreateIsamFile(fb.DataFile);
  ExtendIsamFile(fb.DataFile, 0, rec_len);
  const uint8_t in_use = 1;
  WriteIsamBlock(fb.DataFile, InUseOffset, 1, &in_use);
  AssignIsamFile(fb.IndexFile, index_name);
  AssignIsamFile(fb.JournalFile, std::string(base) + ".JNL");
  if (fb.KeyCount > 0) {
    CreateIsamFile(fb.IndexFile);
    ExtendIsamFile(fb.IndexFile, 0, fb.IndexRecLen);
  }
  EXPECT_TRUE(IsamStatus.Ok) << "hand-made Fileblock: " << IsamStatus.Error;
  ClearIsamStatus();
}

HandMadeFileblock::~HandMadeFileblock() {
  DiscardFileblockPages(*fb_);
  if (fb_->DataFile.IsOpen()) CloseIsamFile(fb_->DataFile);
  if (fb_->IndexFile.IsOpen()) CloseIsamFile(fb_->IndexFile);
  if (fb_->JournalFile.IsOpen()) CloseIsamFile(fb_->JournalFile);
  ClearIsamStatus();
}

}  // namespace isam::test
