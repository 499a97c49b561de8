// Shared ground of the engine's fuzz targets and of the program that makes
// their seeds: the Fileblock they damage, sound copies of it made by the
// engine itself, reading an input, and what must hold after every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "isam/isam.h"

namespace isam::fuzz {

// The Fileblock F: records of 24 bytes; index 1 holds keys of at most 3
// characters without duplicates, index 2 keys of at most 8 with.
//
//   record  0  4  DeletedLink
//           4  4  key 1 as a counted string (length byte, 3 characters)
//           8 12  key 2 as a counted string (length byte, 8 characters)
//          20  4  the record's own number when it was made
inline constexpr char kBase[] = "F";
inline constexpr char kDataFile[] = "F.DAT";
inline constexpr char kIndexFile[] = "F.IX";
inline constexpr char kDialogFile[] = "F.DIA";
inline constexpr char kSaveFile[] = "F.SAV";
inline constexpr char kReportFile[] = "F.MSG";
inline constexpr char kJournalFile[] = "F.JNL";
inline constexpr int32_t kRecLen = 24;
inline constexpr int kKeyCount = 2;
inline constexpr int kKeyLen[kKeyCount + 1] = {0, 3, 8};

// F's key list; with allow_dup1 index 1 takes duplicates as well.
KeyList FileblockKeys(bool allow_dup1 = false);
// Key k of the n-th record of the sound copies. Index 2's keys repeat
// often, so that it holds runs of duplicates.
std::string KeyOf(int k, uint32_t n);
// The n-th record of the sound copies: live, holding KeyOf(1, n) and
// KeyOf(2, n).
std::string RecordOf(uint32_t n);
// The key builder of F's records, as the rebuild calls it: the counted
// string of key k, its length byte read as at most the key's length.
std::string BuildKey(const void* rec, int k);

// Sound copies of F of growing size, as the engine leaves them after a
// close: no records; one leaf per index; two levels with records and keys
// deleted (both free chains in use); three levels in index 1.
enum class Shape : uint8_t { Empty, OneLeaf, TwoLevels, ThreeLevels };
inline constexpr int kShapes = 4;
struct FileblockFiles {
  std::string data;
  std::string index;
};
// Made on first use, in the scratch folder; call it outside a Run.
const FileblockFiles& SoundFiles(Shape shape);
// The record journal the engine leaves while a copy of `shape` is open
// after it has put RecordOf(n) into record `slot`. Call it outside a Run.
std::string JournalOf(Shape shape, int32_t slot, uint32_t n);

// Reads an input from the front; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  uint16_t U16();
  uint32_t U32();
  // The next n bytes, fewer at the end.
  std::string Bytes(size_t n);
  std::string Rest() { return Bytes(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The PageStack sizes a run can ask for: the smallest there is, a few
// more, and plenty.
int BuffersFor(uint8_t selector);

// One run of a target, in the scratch folder with the files of F removed:
// a PageStack of `buffers` buffers with `heap` bytes of the notional heap
// free beside it. When the run ends, what must hold whatever the input
// was is checked: every Fileblock closed, the PageStack's buffers free,
// clean and on the ring, the notional heap given back, no file left open.
class Run {
 public:
  Run(int buffers, uint64_t heap);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

 private:
  std::string previous_folder_;
  uint64_t heap_;
  int lowest_free_handle_;
};

// Makes a scratch folder of this process's own (on /dev/shm where there is
// one), removed at exit, where the runs work.
void MakeScratchFolder();
// What every target does once at start: the scratch folder, and every
// sound copy made before the first run.
void StartTarget();

// A breach of what the engine promises: reported, then the process aborts
// so that the fuzzer keeps the input.
[[noreturn]] void Finding(const std::string& what);
// For checks made once a run (the message is made whether or not it holds).
inline void Expect(bool holds, const std::string& what) {
  if (!holds) Finding(what);
}

// F, closed without a failure, opens again (and is closed). Files that
// were damaged may be refused then, but only as damaged (10010, 10430).
void ExpectOpensAgain(bool damaged);
// Whether an engine error says that F's files are damaged.
bool IsDamage(int16_t error);
// F after a rebuild: it opens, every index walks from its first entry to
// its last in ascending order, and it closes again.
void ExpectSound();

// Record numbers handed out by an open Fileblock (its NumRec).
int32_t HandedOut(Fileblock fb);

// Files of the scratch folder.
void WriteFile(const char* name, std::string_view bytes);
std::string ReadFile(const char* name);
bool FileExists(const char* name);

// The key length of index k of an open Fileblock, for checking what the
// engine hands out.
int KeyLenOf(Fileblock fb, int k);

}  // namespace isam::fuzz
