// Fuzz target: a sound copy of F made by the engine, damaged as the input
// says, opened, worked on by the input's script of key and record
// operations, closed, and opened once more (fileblock_input.h has the
// input's layout). When the open refuses the files as damaged, the repair
// the tape layer makes (the rebuild from the records) must yield a sound F.
//
// Besides the sanitizers' reports and the checks after every run
// (fuzz_support.h), these are findings:
// - a successful call that hands out a key longer than its index's KeyLen,
//   or a negative UsedRecCount;
// - a Fileblock whose close succeeded but which its own open then refuses:
//   when nothing was damaged, at all; when something was, with anything
//   but the numbers for damage (damage the checks cannot see at once may
//   show at the next open, which then calls for the rebuild);
// - a repair that fails, or leaves an F that does not walk in order.
// The script keeps the caller's side of the engine's contract: it deletes
// only record numbers handed out that read as live.
#include <algorithm>
#include <cstdint>
#include <string>

#include "isam/errors.h"
#include "isam/fuzz/fileblock_input.h"
#include "isam/fuzz/fuzz_support.h"
#include "isam/isam.h"

namespace isam::fuzz {
namespace {

// The fields a Header damage hits: offsets in the data file's header, and
// in an index header (of either index: its section lies at 0 or 750).
constexpr int kDataFields[] = {0, 4, 8, 12, 16, 20};
constexpr int kIndexFields[] = {0, 4, 8, 12, 16, 20, 22};
constexpr int32_t kSectionOffset[] = {0, 62 * kKeyLen[1] + 564};
// A walk takes 4 steps per unit of its count byte.
constexpr int kWalkUnit = 4;
// The repair is tried on the smaller copies: the rebuild target works on
// any old data already, this one on the way there from a refused open.
constexpr Shape kLargestRepaired = Shape::TwoLevels;
// Records are read into a buffer of this size; a damaged record length
// beyond it leaves the record operations out (the tape layer refuses such
// a file before reading a record).
constexpr int32_t kMaxRecLen = 1 << 16;

void Overwrite(std::string& file, uint32_t offset, const std::string& bytes) {
  if (file.empty()) return;
  const size_t at = offset % file.size();
  file.replace(at, std::min(bytes.size(), file.size() - at), bytes);
}

// F's files as the input leaves them.
struct DamagedFiles {
  FileblockFiles files;
  std::string journal;
  bool has_journal = false;
};

void ApplyDamage(Input& in, DamagedFiles& damaged) {
  const uint8_t kind = in.Byte();
  const uint32_t offset = in.U32();
  FileblockFiles& files = damaged.files;
  std::string& file = (kind & 1) != 0 ? files.index : files.data;
  switch (static_cast<DamageKind>((kind >> 1) % kDamageKinds)) {
    case DamageKind::Journal:
      damaged.journal = in.Bytes(in.Byte());
      damaged.has_journal = true;
      break;
    case DamageKind::Bytes: Overwrite(file, offset, in.Bytes(in.Byte() % 8 + 1)); break;
    case DamageKind::Cut: file.resize(offset % (file.size() + 1)); break;
    case DamageKind::Header: {
      const uint32_t at =
          (kind & 1) != 0 ? kSectionOffset[offset / 7 % 2] + kIndexFields[offset % 7] : kDataFields[offset % 6];
      if (at + 4 <= file.size()) file.replace(at, 4, in.Bytes(4));
      break;
    }
  }
}

class Script {
 public:
  Script(Input& in, Fileblock& fb) : in_(in), fb_(fb) {}

  void Run() {
    while (!in_.Empty() && fb_ != nullptr) Step();
  }

 private:
  void Step();
  void Keys(Op op);
  void Records(Op op);

  // A key number, the bad ones 0 and 3 included.
  int KeyNumber() { return in_.Byte() % (kKeyCount + 2); }
  bool GoodKey(int k) const { return k >= 1 && k <= kKeyCount; }
  // A key argument (fileblock_input.h), with the record number it goes with.
  std::string KeyArg(int k, int32_t& rec) {
    const uint8_t selector = in_.Byte();
    const uint16_t n = in_.U16();
    if (selector % 2 != 0) {
      rec = n;
      return in_.Bytes(std::min(selector / 2, 60));
    }
    rec = n;  // the sound copies' record of KeyOf(k, n) need not be n
    return KeyOf(GoodKey(k) ? k : 1, n);
  }
  void CheckEntry(int k, const std::string& key) {
    if (!IsamStatus.Ok || !GoodKey(k)) return;
    if (key.size() > static_cast<size_t>(KeyLenOf(fb_, k))) {
      Finding("a key of " + std::to_string(key.size()) + " characters from index " + std::to_string(k));
    }
  }
  // NextKey or PrevKey from the entry last handed out on index k.
  void Move(int k, bool forward) {
    std::string& key = last_key_[k % (kKeyCount + 2)];
    int32_t& rec = last_rec_[k % (kKeyCount + 2)];
    if (forward) {
      NextKey(fb_, k, rec, key);
    } else {
      PrevKey(fb_, k, rec, key);
    }
    CheckEntry(k, key);
  }
  bool RecordsFit() const { return RecordLength(fb_) <= kMaxRecLen; }
  // RecordOf(n) as a record of the Fileblock's own length.
  std::string RecordArg() {
    std::string bytes = RecordOf(in_.U16());
    bytes.resize(static_cast<size_t>(RecordLength(fb_)), '\0');
    return bytes;
  }

  Input& in_;
  Fileblock& fb_;
  std::string last_key_[kKeyCount + 2];
  int32_t last_rec_[kKeyCount + 2] = {};
  std::string record_ = std::string(kMaxRecLen, '\0');
};

void Script::Step() {
  const auto op = static_cast<Op>(in_.Byte() % kOps);
  if (op <= Op::ApproxKeyAt || op == Op::SeqSearch || op == Op::Walk || op == Op::DeleteAt) {
    return Keys(op);
  }
  if (op == Op::Reopen) {
    CloseFileblock(fb_);
    OpenFileblock(fb_, kBase);
    if (!IsamStatus.Ok) fb_ = nullptr;
    return;
  }
  if (RecordsFit()) Records(op);
}

void Script::Keys(Op op) {
  const int k = KeyNumber();
  int32_t rec = 0;
  switch (op) {
    case Op::AddKey: {
      const std::string key = KeyArg(k, rec);
      return AddKey(fb_, k, rec, key);
    }
    case Op::DeleteKey: {
      const std::string key = KeyArg(k, rec);
      return DeleteKey(fb_, k, rec, key);
    }
    case Op::FindKey: {
      std::string key = KeyArg(k, rec);
      FindKey(fb_, k, rec, key, static_cast<int8_t>(in_.Byte()));
      return CheckEntry(k, key);
    }
    case Op::SearchKey: {
      std::string key = KeyArg(k, rec);
      SearchKey(fb_, k, rec, key);
      return CheckEntry(k, key);
    }
    case Op::NextKeys:
    case Op::PrevKeys:
      for (int n = in_.Byte() % 16; n >= 0; --n) Move(k, op == Op::NextKeys);
      return;
    case Op::ClearKey: return ClearKey(fb_, k);
    case Op::ApproxKeyPos: {
      const std::string key = KeyArg(k, rec);
      uint16_t position = 0;
      const uint16_t scale = in_.U16();
      ApproxKeyPos(fb_, k, position, scale, key, rec);
      if (IsamStatus.Ok && position > scale) Finding("ApproxKeyPos past its scale");
      return;
    }
    case Op::ApproxKeyAt: {
      std::string key;
      const uint16_t position = in_.U16();
      ApproxKeyAt(fb_, k, position, in_.U16(), key, rec);
      return CheckEntry(k, key);
    }
    case Op::SeqSearch: return in_.Byte() % 2 != 0 ? EnableSeqSearch(fb_, k) : DisableSeqSearch(fb_, k);
    case Op::Walk: {
      ClearKey(fb_, k);
      const int steps = (in_.Byte() + 1) * kWalkUnit;
      for (int n = 0; n < steps && IsamStatus.Ok; ++n) Move(k, true);
      return;
    }
    case Op::DeleteAt: {
      ClearKey(fb_, k);
      for (int n = in_.Byte(); n >= 0 && IsamStatus.Ok; --n) Move(k, true);
      if (IsamStatus.Ok) DeleteKey(fb_, k, last_rec_[k], last_key_[k]);
      return;
    }
    default: return;
  }
}

void Script::Records(Op op) {
  int32_t rec = 0;
  switch (op) {
    case Op::AddRec: AddRec(fb_, rec, RecordArg().data()); break;
    case Op::GetRec: GetRec(fb_, static_cast<int32_t>(in_.U32()), record_.data()); break;
    case Op::PutRec: {
      rec = static_cast<int32_t>(in_.U32());
      PutRec(fb_, rec, RecordArg().data());
      break;
    }
    case Op::DeleteRec:
      // Deleting a record twice is the caller's fault, which the engine
      // leaves unchecked: only a record that reads as live goes.
      rec = static_cast<int32_t>(in_.U32());
      if (rec < 1 || rec > HandedOut(fb_)) break;
      GetRec(fb_, rec, record_.data());
      if (IsamStatus.Ok && record_.compare(0, 4, "\0\0\0\0", 4) == 0) {
        DeleteRec(fb_, rec);
      }
      break;
    default: break;
  }
  if (UsedRecCount(fb_) < 0) Finding("a negative UsedRecCount");
}

// What the tape layer does with files the open refuses as damaged.
void Repair() {
  RebuildFileblock(kBase, kRecLen, kKeyCount, FileblockKeys(), BuildKey);
  if (!IsamStatus.Ok && IsamStatus.Error == isam::kFileReadError) return;  // not even a header slot
  Expect(IsamStatus.Ok, "the repair failed: " + std::to_string(IsamStatus.Error));
  ExpectSound();
}

}  // namespace
}  // namespace isam::fuzz

using namespace isam::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const auto shape = static_cast<Shape>(in.Byte() % kShapes);
  const FileblockFiles& sound = SoundFiles(shape);
  const Run run(BuffersFor(in.Byte()), 1 << 20);
  DamagedFiles files{sound, {}, false};
  for (int n = in.Byte() % (kMaxDamages + 1); n > 0; --n) ApplyDamage(in, files);
  const bool damaged = files.files.data != sound.data || files.files.index != sound.index || files.has_journal;
  WriteFile(kDataFile, files.files.data);
  WriteFile(kIndexFile, files.files.index);
  if (files.has_journal) WriteFile(kJournalFile, files.journal);
  isam::Fileblock fb = nullptr;
  isam::OpenFileblock(fb, kBase);
  Expect(isam::IsamStatus.Ok || damaged, "a sound copy of F does not open");
  if (!isam::IsamStatus.Ok) {
    if (IsDamage(isam::IsamStatus.Error) && shape <= kLargestRepaired) Repair();
    return 0;
  }
  Script(in, fb).Run();
  if (fb == nullptr) return 0;
  isam::CloseFileblock(fb);
  if (isam::IsamStatus.Ok) ExpectOpensAgain(damaged);
  return 0;
}
