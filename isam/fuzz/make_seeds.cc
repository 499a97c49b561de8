// Makes the seeds of the engine's fuzz targets from files the engine makes
// itself: fuzz_seeds FOLDER writes FOLDER/fileblock, FOLDER/rebuild and
// FOLDER/replay, one file per seed.
//
// - fileblock: each sound copy of F with scripts that walk, search, add and
//   delete keys (splits, redistributions, borrowing, merges, the root
//   growing and going), and work on records; and the larger copies with
//   damages where the engine's checks lie (the free chain at the root, a
//   child equal to its neighbour, a page count that cannot grow, a cut).
// - rebuild: the data files of the sound copies, and one with duplicate
//   keys, placed every way the target knows, with every heap it knows.
// - replay: logs that lay a sound copy's pages and headers into an empty F,
//   the same cut short, a log that ends at once, and a page logged beyond
//   the end of the index file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/fuzz/fileblock_input.h"
#include "isam/fuzz/fuzz_support.h"
#include "isam/little_endian.h"

namespace isam::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSectionOffset[kKeyCount + 1] = {0, 0, 62 * 3 + 564};
constexpr int32_t kIndexRecLen = (62 * 3 + 564) + (62 * 8 + 564);

class SeedFolder {
 public:
  SeedFolder(const fs::path& root, const char* target) : folder_(root / target) { fs::create_directories(folder_); }
  void Add(const std::string& seed) {
    char name[16];
    std::snprintf(name, sizeof name, "seed-%03d", count_++);
    const std::string path = (folder_ / name).string();
    WriteFile(path.c_str(), seed);
  }

 private:
  fs::path folder_;
  int count_ = 0;
};

std::string Chr(int v) { return std::string(1, static_cast<char>(v)); }

// ---- Fileblock scripts ------------------------------------------------

std::string KeyOp(Op op, int k, uint16_t n) { return OpBytes(op) + Chr(k) + StoredKey(n); }
// Whole walks of both indexes (up to 4096 steps each).
std::string Walks() { return OpBytes(Op::Walk) + Chr(1) + Chr(255) + OpBytes(Op::Walk) + Chr(2) + Chr(255); }

std::string WalkAndReopen() { return Walks() + OpBytes(Op::Reopen) + Walks(); }

std::string DeleteFirst(int count) {
  std::string s;
  for (int k = 1; k <= kKeyCount; ++k) {
    for (int i = 0; i < count; ++i) s += OpBytes(Op::DeleteAt) + Chr(k) + Chr(0);
  }
  return s + Walks() + OpBytes(Op::Reopen) + Walks();
}

std::string DeleteSpread(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += OpBytes(Op::DeleteAt) + Chr(1) + Chr(i * 37 % 251);
    s += OpBytes(Op::DeleteAt) + Chr(2) + Chr(i * 53 % 251);
  }
  return s + Walks();
}

std::string AddNew(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += OpBytes(Op::AddRec) + U16Bytes(static_cast<uint16_t>(5000 + i));
    for (int k = 1; k <= kKeyCount; ++k) s += KeyOp(Op::AddKey, k, static_cast<uint16_t>(5000 + i));
  }
  return s + Walks() + OpBytes(Op::Reopen) + Walks();
}

std::string Records() {
  std::string s;
  for (int i = 0; i < 5; ++i) s += OpBytes(Op::AddRec) + U16Bytes(static_cast<uint16_t>(7000 + i));
  for (uint32_t r = 1; r <= 6; ++r) s += OpBytes(Op::GetRec) + U32Bytes(r);
  s += OpBytes(Op::PutRec) + U32Bytes(2) + U16Bytes(7100);
  s += OpBytes(Op::DeleteRec) + U32Bytes(3) + OpBytes(Op::DeleteRec) + U32Bytes(3);
  s += OpBytes(Op::DeleteRec) + U32Bytes(1) + OpBytes(Op::AddRec) + U16Bytes(7200);
  return s + OpBytes(Op::Reopen) + OpBytes(Op::GetRec) + U32Bytes(3);
}

std::string Searches() {
  std::string s;
  for (int k = 1; k <= kKeyCount; ++k) {
    for (int dir : {0, 1, -1}) s += KeyOp(Op::FindKey, k, 17) + Chr(dir);
    s += KeyOp(Op::SearchKey, k, 30) + OpBytes(Op::NextKeys) + Chr(k) + Chr(9);
    s += OpBytes(Op::PrevKeys) + Chr(k) + Chr(12);
    s += KeyOp(Op::ApproxKeyPos, k, 200) + U16Bytes(100);
    s += OpBytes(Op::ApproxKeyAt) + Chr(k) + U16Bytes(57) + U16Bytes(100);
    s += OpBytes(Op::SeqSearch) + Chr(k) + Chr(1) + KeyOp(Op::AddKey, k, 6000);
    s += OpBytes(Op::NextKeys) + Chr(k) + Chr(3) + OpBytes(Op::ClearKey) + Chr(k);
    s += OpBytes(Op::PrevKeys) + Chr(k) + Chr(2);
  }
  return s;
}

// The index header field `field` (0 FirstFree, 1 NumberFree, 2 NumPages,
// 4 Root) of index k as a Header damage's offset, and its value now.
uint32_t FieldOffset(int k, int field) { return static_cast<uint32_t>((k - 1) * 7 + field); }
int32_t FieldValue(const FileblockFiles& f, int k, int at) {
  return GetInt32(reinterpret_cast<const uint8_t*>(f.index.data()) + kSectionOffset[k] + at);
}
Damage HeaderDamage(int k, int field, int32_t value) {
  return {static_cast<uint8_t>(static_cast<int>(DamageKind::Header) * 2 + 1), FieldOffset(k, field),
          U32Bytes(static_cast<uint32_t>(value))};
}

// The journal of a write to record 5, with the data file marked in use:
// the open completes the write, then refuses the files as not closed.
std::vector<Damage> JournalDamage(Shape shape) {
  const uint8_t journal = static_cast<uint8_t>(static_cast<int>(DamageKind::Journal) * 2);
  const uint8_t data_header = static_cast<uint8_t>(static_cast<int>(DamageKind::Header) * 2);
  return {{journal, 0, JournalOf(shape, 5, 4321)}, {data_header, 5, U32Bytes(1)}};
}

std::vector<std::vector<Damage>> DamagesOf(const FileblockFiles& f) {
  const int32_t root = FieldValue(f, 1, 16);
  const uint32_t root_at = static_cast<uint32_t>(root * kIndexRecLen);
  const std::string leftmost = f.index.substr(root_at + 2, 4);
  const uint8_t index_bytes = static_cast<uint8_t>(static_cast<int>(DamageKind::Bytes) * 2 + 1);
  const uint8_t index_cut = static_cast<uint8_t>(static_cast<int>(DamageKind::Cut) * 2 + 1);
  return {
      {HeaderDamage(1, 0, root), HeaderDamage(1, 1, 1)},  // free chain at the root
      {{index_bytes, root_at + 6 + 4, leftmost}},         // item 1's child = Leftmost
      {{index_bytes, root_at + 6 + 12 + 4, U32Bytes(static_cast<uint32_t>(root))}},
      {HeaderDamage(2, 2, INT32_MAX)},  // no page can be added
      {{index_cut, static_cast<uint32_t>(f.index.size() / 2), ""}},
  };
}

void FileblockSeeds(SeedFolder& out) {
  const std::string scripts[] = {WalkAndReopen(), DeleteFirst(60), DeleteSpread(90),
                                 AddNew(150),     Records(),       Searches()};
  for (int shape = 0; shape < kShapes; ++shape) {
    for (uint8_t buffers : {0, 3}) {
      for (const std::string& script : scripts) {
        out.Add(FileblockInput(static_cast<uint8_t>(shape), buffers, {}, script));
      }
    }
  }
  for (Shape shape : {Shape::OneLeaf, Shape::TwoLevels}) {
    out.Add(FileblockInput(static_cast<uint8_t>(shape), 0, JournalDamage(shape), Walks()));
  }
  for (Shape shape : {Shape::TwoLevels, Shape::ThreeLevels}) {
    for (const std::vector<Damage>& damages : DamagesOf(SoundFiles(shape))) {
      for (const std::string& script : {DeleteFirst(60), AddNew(150)}) {
        out.Add(FileblockInput(static_cast<uint8_t>(shape), 0, damages, script));
      }
    }
  }
}

// ---- Rebuild --------------------------------------------------------------

// Records whose first keys repeat, some of them deleted.
std::string DataWithDuplicates() {
  std::string data(kRecLen, '\0');
  for (uint32_t n = 0; n < 120; ++n) {
    std::string rec = RecordOf(n % 25);
    if (n % 11 == 5) rec.replace(0, 4, U32Bytes(static_cast<uint32_t>(-1)));
    data += rec;
  }
  return data + "tail";
}

void RebuildSeeds(SeedFolder& out) {
  std::vector<std::string> olds = {DataWithDuplicates()};
  for (Shape shape : {Shape::Empty, Shape::OneLeaf, Shape::TwoLevels}) {
    olds.push_back(SoundFiles(shape).data);
  }
  for (const std::string& old : olds) {
    for (int flags = 0; flags < 8; ++flags) out.Add(Chr(flags) + Chr(0) + old);  // every placement
  }
  for (int heap = 1; heap <= 3; ++heap) out.Add(Chr(heap << 3 | 1) + Chr(0) + DataWithDuplicates());
  // A journal left by a write to record 5, beside the data file marked in
  // use (its write is completed) and not (it is dropped).
  const std::string journal = JournalOf(Shape::TwoLevels, 5, 4321);
  std::string in_use = SoundFiles(Shape::TwoLevels).data;
  in_use[20] = 1;
  for (const std::string& data : {in_use, SoundFiles(Shape::TwoLevels).data}) {
    out.Add(Chr(0) + Chr(static_cast<int>(journal.size())) + journal + data);
  }
}

// ---- Replay ---------------------------------------------------------------

std::string HeaderRecord(int k, const std::string& image) {
  std::string padded = image;
  padded.resize(26, '\0');
  return U16Bytes(1000) + U16Bytes(static_cast<uint16_t>(k)) + padded + U32Bytes(static_cast<uint32_t>(-2));
}

// Every page of f's indexes that holds items, then every header.
std::string LogOf(const FileblockFiles& f) {
  std::string log(1, '\0');
  for (int k = 1; k <= kKeyCount; ++k) {
    const int stride = kKeyLen[k] + 9;
    for (int32_t p = 1; p <= FieldValue(f, k, 8); ++p) {
      const size_t at = static_cast<size_t>(p) * kIndexRecLen + kSectionOffset[k];
      if (at + 6 > f.index.size()) break;
      const auto* page = reinterpret_cast<const uint8_t*>(f.index.data()) + at;
      const int count = GetInt16(page);
      if (count < 1 || count > 62) continue;
      log += U16Bytes(static_cast<uint16_t>(count)) + U16Bytes(static_cast<uint16_t>(k)) + U16Bytes(0) +
             f.index.substr(at + 6, static_cast<size_t>(count * stride)) + U32Bytes(static_cast<uint32_t>(p)) +
             f.index.substr(at + 2, 4);
    }
  }
  log += HeaderRecord(0, f.data.substr(0, 21));
  for (int k = 1; k <= kKeyCount; ++k) log += HeaderRecord(k, f.index.substr(kSectionOffset[k], 26));
  return log;
}

std::string EndRecord() { return U16Bytes(2000); }

void ReplaySeeds(SeedFolder& out) {
  // The copy beside the log, and walks of up to 4096 steps afterwards.
  const auto on = [](Shape shape) { return Chr(static_cast<int>(shape)); };
  for (Shape from : {Shape::OneLeaf, Shape::TwoLevels, Shape::ThreeLevels}) {
    const std::string log = LogOf(SoundFiles(from));
    out.Add(on(Shape::Empty) + Chr(0) + Chr(255) + log + EndRecord());
    out.Add(on(Shape::Empty) + Chr(3) + Chr(255) + log.substr(0, log.size() / 2));
    out.Add(on(from) + Chr(1) + Chr(15) + log + EndRecord());
  }
  out.Add(on(Shape::TwoLevels) + Chr(0) + Chr(255) + std::string(1, '\0') + EndRecord());
  out.Add(on(Shape::TwoLevels) + Chr(0) + Chr(255) + std::string(1, '\0'));
  // A leaf logged as page 60 of index 2, far beyond the end, made its root.
  const std::string item = U32Bytes(1) + U32Bytes(0) + Chr(4) + std::string("ABBA") + std::string(4, '\0');
  std::string header = SoundFiles(Shape::OneLeaf).index.substr(kSectionOffset[2], 26);
  header.replace(8, 4, U32Bytes(60));
  header.replace(16, 4, U32Bytes(60));
  header.replace(22, 4, U32Bytes(1));
  out.Add(on(Shape::OneLeaf) + Chr(0) + Chr(255) + std::string(1, '\0') + U16Bytes(1) + U16Bytes(2) + U16Bytes(0) +
          item + U32Bytes(60) + U32Bytes(0) + HeaderRecord(2, header) + EndRecord());
}

}  // namespace
}  // namespace isam::fuzz

int main(int argc, char** argv) {
  using namespace isam::fuzz;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  MakeScratchFolder();
  SeedFolder fileblock(root, "fileblock"), rebuild(root, "rebuild"), replay(root, "replay");
  FileblockSeeds(fileblock);
  RebuildSeeds(rebuild);
  ReplaySeeds(replay);
  return 0;
}
