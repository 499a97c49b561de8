#include "isam/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "isam/damage.h"
#include "isam/descriptors.h"
#include "isam/errors.h"
#include "isam/key_search.h"
#include "isam/little_endian.h"
#include "isam/page_stack.h"
#include "isam/tests/common/page_stack_check.h"
#include "platform/memory.h"

namespace isam::fuzz {
namespace {

namespace fs = std::filesystem;

// Entry 0 is a filler, since keys count from 1. Each field is a length byte followed by the
// characters. Bytes 0 to 3 stay zero, which the script's DeleteRec takes as the sign of a live
// record.
constexpr int kKeyAt[kKeyCount + 1] = {0, 4, 8};
constexpr int kNumberAt = 20;
constexpr std::array kBuffers = {8, 9, 13, 64};

// Records of each shape, and which of them are deleted again (every
// `deleted_every`-th record, 0 for none; their keys go as well).
struct ShapeRecipe {
  uint32_t records;
  uint32_t deleted_every;
};
constexpr ShapeRecipe kRecipes[kShapes] = {{0, 0}, {40, 0}, {400, 7}, {4000, 0}};

fs::path scratch;

void RemoveScratch() {
  std::error_code ignored;
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
}

// The engine works on F in the scratch folder; libFuzzer's own files (logs,
// findings, corpora) stay where the target was started.
class InScratch {
 public:
  InScratch() : previous_(fs::current_path()) { fs::current_path(scratch); }
  ~InScratch() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

void Require(bool ok, const char* step) {
  if (!ok) Finding(std::string("the engine's own copy of F: ") + step + " " + std::to_string(IsamStatus.Error));
}

// Builds the sound copy of a shape through the engine, in random key
// order so that pages are as full as a user's would be.
FileblockFiles MakeShape(Shape shape) {
  const InScratch in_scratch;
  const ShapeRecipe recipe = kRecipes[static_cast<int>(shape)];
  platform::SetFreeMemoryForTests(64 * 4001);
  ReleasePageStack();
  InitPageStack(0);
  Fileblock fb = nullptr;
  DeleteFileblock(kBase);
  MakeFileblock(fb, kBase, kRecLen, kKeyCount, FileblockKeys());
  Require(IsamStatus.Ok, "MakeFileblock");
  std::vector<uint32_t> order(recipe.records);
  for (uint32_t n = 0; n < recipe.records; ++n) order[n] = n + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(recipe.records));
  for (uint32_t n : order) {
    int32_t rec = 0;
    AddRec(fb, rec, RecordOf(n).data());
    Require(IsamStatus.Ok, "AddRec");
    for (int k = 1; k <= kKeyCount; ++k) {
      AddKey(fb, k, rec, KeyOf(k, n));
      Require(IsamStatus.Ok, "AddKey");
    }
  }
  for (uint32_t rec = 1; recipe.deleted_every != 0 && rec <= recipe.records; rec += recipe.deleted_every) {
    std::string bytes(kRecLen, '\0');
    GetRec(fb, static_cast<int32_t>(rec), bytes.data());
    for (int k = 1; k <= kKeyCount; ++k) {
      DeleteKey(fb, k, static_cast<int32_t>(rec), BuildKey(bytes.data(), k));
      Require(IsamStatus.Ok, "DeleteKey");
    }
    DeleteRec(fb, static_cast<int32_t>(rec));
    Require(IsamStatus.Ok, "DeleteRec");
  }
  CloseFileblock(fb);
  Require(IsamStatus.Ok, "CloseFileblock");
  ReleasePageStack();
  FileblockFiles files{ReadFile(kDataFile), ReadFile(kIndexFile)};
  DeleteFileblock(kBase);
  ClearIsamStatus();
  return files;
}

void RemoveFilesOfF() {
  for (const char* name : {kDataFile, kIndexFile, kDialogFile, kSaveFile, kReportFile, kJournalFile}) {
    ::unlink(name);
  }
}

// POSIX open returns the lowest unused descriptor, so a file left open shows as a higher number: 3
// before the run and 4 after it means handle 3 was kept.
int LowestFreeHandle() {
  const int fd = ::open("/dev/null", O_RDONLY);
  if (fd >= 0) ::close(fd);
  return fd;
}

}  // namespace

KeyList FileblockKeys(bool allow_dup1) {
  KeyList keys{};
  keys[1] = {static_cast<uint8_t>(kKeyLen[1]), uint8_t{allow_dup1}};
  keys[2] = {static_cast<uint8_t>(kKeyLen[2]), 1};
  return keys;
}

std::string KeyOf(int k, uint32_t n) {
  if (k == 1) {
    std::string key(3, 'A');  // n in base 26: every record its own key
    for (int i = 2; i >= 0; --i, n /= 26) key[i] = static_cast<char>('A' + n % 26);
    return key;
  }
  static constexpr const char* kArtists[] = {"ABBA", "BEATLES", "CAN", "DEVO", "EAGLES", "FAUST", "GENESIS"};
  return kArtists[n % std::size(kArtists)];
}

std::string RecordOf(uint32_t n) {
  std::string rec(kRecLen, '\0');
  for (int k = 1; k <= kKeyCount; ++k) {
    const std::string key = KeyOf(k, n);
    rec[kKeyAt[k]] = static_cast<char>(key.size());
    rec.replace(kKeyAt[k] + 1, key.size(), key);
  }
  PutUint32(reinterpret_cast<uint8_t*>(rec.data()) + kNumberAt, n);
  return rec;
}

std::string BuildKey(const void* rec, int k) {
  if (k < 1 || k > kKeyCount) return {};
  const auto* field = static_cast<const uint8_t*>(rec) + kKeyAt[k];
  // The length byte may come from a damaged record, so it is capped at the key's declared length;
  // a 255 there yields kKeyLen[k] characters.
  const size_t len = std::min<size_t>(field[0], kKeyLen[k]);
  return std::string(reinterpret_cast<const char*>(field + 1), len);
}

std::string JournalOf(Shape shape, int32_t slot, uint32_t n) {
  const FileblockFiles& files = SoundFiles(shape);
  const InScratch in_scratch;
  WriteFile(kDataFile, files.data);
  WriteFile(kIndexFile, files.index);
  Fileblock fb = nullptr;
  OpenFileblock(fb, kBase);
  Require(IsamStatus.Ok, "OpenFileblock");
  PutRec(fb, slot, RecordOf(n).data());
  Require(IsamStatus.Ok, "PutRec");
  const std::string journal = ReadFile(kJournalFile);
  CloseFileblock(fb);
  DeleteFileblock(kBase);
  ClearIsamStatus();
  return journal;
}

// Builds a shape on first use. MakeShape replaces the PageStack and the notional free memory, so a
// first use inside a Run would upset that Run's final checks; StartTarget therefore asks for every
// shape beforehand.
const FileblockFiles& SoundFiles(Shape shape) {
  static std::array<FileblockFiles, kShapes> made;
  static std::array<bool, kShapes> done{};
  const int i = static_cast<int>(shape);
  if (!done[i]) {
    made[i] = MakeShape(shape);
    done[i] = true;
  }
  return made[i];
}

uint16_t Input::U16() {
  // The low byte is read in its own statement because C++ does not fix the order in which the
  // operands of | are evaluated.
  const uint16_t low = Byte();
  return static_cast<uint16_t>(low | (Byte() << 8));
}

uint32_t Input::U32() {
  const uint32_t low = U16();
  return low | (static_cast<uint32_t>(U16()) << 16);
}

std::string Input::Bytes(size_t n) {
  // Near the end the result is shorter than asked: with 2 bytes left, a request for 5 returns 2.
  // The inner min keeps the unsigned subtraction from wrapping.
  n = std::min(n, size_ - std::min(at_, size_));
  std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
  at_ += n;
  return bytes;
}

int BuffersFor(uint8_t selector) { return kBuffers[selector % kBuffers.size()]; }

Run::Run(int buffers, uint64_t heap) : previous_folder_(fs::current_path().string()), heap_(heap) {
  fs::current_path(scratch);
  RemoveFilesOfF();
  ClearIsamStatus();
  ReleasePageStack();
  platform::SetFreeMemoryForTests(heap + uint64_t(buffers) * 4001);
  InitPageStack(static_cast<uint32_t>(heap));
  Expect(PageCount() == buffers, "PageStack of " + std::to_string(buffers));
  lowest_free_handle_ = LowestFreeHandle();
}

// The targets close every Fileblock they opened, so an open file here is
// one the engine kept, or a Fileblock it left on its open list.
Run::~Run() {
  Expect(LowestFreeHandle() == lowest_free_handle_, "a file was left open");
  const std::string fault = test::PageStackFault(true);
  Expect(fault.empty(), "PageStack after the run: " + fault);
  Expect(platform::FreeMemory() == heap_, "the notional heap holds " + std::to_string(platform::FreeMemory()) +
                                              " bytes free, not " + std::to_string(heap_));
  RemoveFilesOfF();
  fs::current_path(previous_folder_);
}

void MakeScratchFolder() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "sondrix-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Finding("no scratch folder");
  scratch = pattern;
  std::atexit(RemoveScratch);
}

void StartTarget() {
  MakeScratchFolder();
  for (int s = 0; s < kShapes; ++s) SoundFiles(static_cast<Shape>(s));
}

void Finding(const std::string& what) {
  std::fprintf(stderr, "\n*** engine finding: %s\n", what.c_str());
  const std::string damage = isam::DamageFoundAt();
  if (!damage.empty()) std::fprintf(stderr, "*** latest damage found at %s\n", damage.c_str());
  std::fflush(stderr);
  std::abort();
}

bool IsDamage(int16_t error) { return error == isam::kDamagedIndex || error == isam::kDamagedData; }

void ExpectOpensAgain(bool damaged) {
  Fileblock fb = nullptr;
  OpenFileblock(fb, kBase);
  const int16_t error = IsamStatus.Error;
  const bool as_damaged = damaged && IsDamage(error);
  Expect(IsamStatus.Ok || as_damaged, "F closed without a failure does not open again: " + std::to_string(error));
  CloseFileblock(fb);
}

void ExpectSound() {
  Fileblock fb = nullptr;
  OpenFileblock(fb, kBase);
  Expect(IsamStatus.Ok, "F does not open after a rebuild: " + std::to_string(IsamStatus.Error));
  for (int k = 1; k <= kKeyCount; ++k) {
    ClearKey(fb, k);
    std::string key, before;
    int32_t rec = 0, rec_before = 0;
    for (int n = 0;; ++n) {
      NextKey(fb, k, rec, key);
      if (!IsamStatus.Ok) break;
      if (n > 0 && CompareKeys(before, key, rec_before, rec, k == 2) >= 0) {
        Finding("index " + std::to_string(k) + " out of order after a rebuild");
      }
      before = key;
      rec_before = rec;
    }
    Expect(IsamStatus.Error == isam::kNoLargerKey,
           "walking index " + std::to_string(k) + " after a rebuild: " + std::to_string(IsamStatus.Error));
  }
  CloseFileblock(fb);
  Expect(IsamStatus.Ok, "F does not close after a rebuild");
}

void WriteFile(const char* name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding(std::string("cannot write ") + name);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const char* name) { return ::access(name, F_OK) == 0; }

// The caller must check k first, as CheckEntry does.
int KeyLenOf(Fileblock fb, int k) { return fb->Key(k).KeyLen; }

// Key(0) stands for the data file; the script uses its NumRec as the highest record number it may
// delete.
int32_t HandedOut(Fileblock fb) { return fb->Key(0).NumRec; }

}  // namespace isam::fuzz
