// The floor: what the steps cost at the least on a file of 2439-byte slots
// (slot n at byte n × 2439, slot 0 a header), touching the same records in
// the same order. Reads copy each record out of a mapping of the file,
// made anew for every step as the other sides make theirs; writes are
// plain write calls of one record each.
//   add      one write per tape, appended in order
//   walk     one copy per tape out of the mapping, in artist order
//   walk again
//            the same copies out of the same mapping once more
//   lookups  one copy per lookup, of the record it finds
//   search   nothing: no tape matches, so none need be read
//   update   one copy and one write of each tape
//   delete   one copy of the tape and one 4-byte write of its chain link
//   menu rebuild, rebuild
//            one copy per slot of the old file, one write per live tape
//            to a new file, which then replaces the old one
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "bench/sides.h"

namespace bench {
namespace {

constexpr const char* DataFile = "FLOOR.DAT";
constexpr const char* PackedFile = "FLOOR.NEW";
constexpr size_t RecLen = tapedb::TapeRecordLength;

[[noreturn]] void FailCall(std::string_view what) { Abandon("floor", std::string(what) + ": " + std::strerror(errno)); }

int OpenFile(const char* name, int flags) {
  const int fd = ::open(name, flags, 0644);
  if (fd < 0) FailCall(std::string("open ") + name);
  return fd;
}

void CloseFile(int fd) {
  if (::close(fd) != 0) FailCall("close");
}

off_t SlotAt(int32_t slot) { return static_cast<off_t>(slot) * static_cast<off_t>(RecLen); }

void WriteAll(int fd, const void* bytes, size_t length) {
  if (::write(fd, bytes, length) != static_cast<ssize_t>(length)) FailCall("write");
}

void Add(const Workload& workload, StepClock& clock) {
  const tapedb::TapeRecord header{};
  clock.Start();
  const int fd = OpenFile(DataFile, O_RDWR | O_CREAT | O_TRUNC);
  WriteAll(fd, &header, RecLen);
  clock.Stop();
  OverTapes(workload, clock, [&](int32_t, const tapedb::TapeRecord& tape) { WriteAll(fd, &tape, RecLen); });
  clock.Start();
  CloseFile(fd);
  clock.Stop();
}

// The data file opened and mapped whole, read-only, until the object goes.
class MappedFile {
 public:
  MappedFile() : fd_(OpenFile(DataFile, O_RDONLY)) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) FailCall("fstat");
    length_ = static_cast<size_t>(st.st_size);
    void* view = ::mmap(nullptr, length_, PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) FailCall("mmap");
    view_ = static_cast<const uint8_t*>(view);
  }
  ~MappedFile() {
    ::munmap(const_cast<uint8_t*>(view_), length_);
    CloseFile(fd_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  int32_t Slots() const { return static_cast<int32_t>(length_ / RecLen); }
  void CopySlot(int32_t slot, tapedb::TapeRecord& tape) const {
    if (static_cast<size_t>(SlotAt(slot)) + RecLen > length_) Abandon("floor", "a slot past the end of the file");
    std::memcpy(&tape, view_ + SlotAt(slot), RecLen);
    KeepCopy(&tape);
  }

 private:
  int fd_;
  size_t length_ = 0;
  const uint8_t* view_ = nullptr;
};

void WalkMapped(const Expected& expected, const MappedFile& file, WalkTally& tally) {
  tapedb::TapeRecord tape;
  for (int32_t rec_num : expected.walk_order) {
    file.CopySlot(rec_num, tape);
    tally.Visit(rec_num);
  }
}

void Walk(const Expected& expected, StepClock& clock, SideRun& run) {
  clock.Start();
  {
    const MappedFile file;
    WalkMapped(expected, file, run.walk);
  }
  clock.Stop();
}

void WalkAgain(const Expected& expected, StepClock& clock, SideRun& run) {
  const MappedFile file;
  WalkTally first;
  WalkMapped(expected, file, first);
  clock.Start();
  WalkMapped(expected, file, run.walk_again);
  clock.Stop();
}

void Lookups(const Workload& workload, const Expected& expected, StepClock& clock, SideRun& run) {
  tapedb::TapeRecord tape;
  clock.Start();
  std::optional<MappedFile> file;
  file.emplace();
  clock.Stop();
  OverLookups(workload, clock, [&](int32_t target, const std::string&) {
    const int32_t rec_num = expected.first_of_key[static_cast<size_t>(target)];
    file->CopySlot(rec_num, tape);
    run.lookup_fold = Fold(run.lookup_fold, rec_num);
  });
  clock.Start();
  file.reset();
  clock.Stop();
}

void Update(const Workload& workload, StepClock& clock) {
  tapedb::TapeRecord tape;
  clock.Start();
  const int fd = OpenFile(DataFile, O_RDWR);
  {
    const MappedFile file;
    for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
      file.CopySlot(i, tape);
      ChangeForUpdate(tape);
      if (::pwrite(fd, &tape, RecLen, SlotAt(i)) != static_cast<ssize_t>(RecLen)) FailCall("write");
    }
  }
  CloseFile(fd);
  clock.Stop();
}

// Each deleted slot links to the one deleted before it, as the engine's
// chain of deleted records does.
void Delete(const Workload& workload, StepClock& clock) {
  tapedb::TapeRecord tape;
  clock.Start();
  const int fd = OpenFile(DataFile, O_RDWR);
  {
    const MappedFile file;
    tapedb::StoredInt32 link;
    link.Set(-1);
    for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
      if (!DeletedTape(i)) continue;
      file.CopySlot(i, tape);
      if (::pwrite(fd, &link, sizeof link, SlotAt(i)) != sizeof link) FailCall("write");
      link.Set(i);
    }
  }
  CloseFile(fd);
  clock.Stop();
}

// The packed file takes the old one's name, so that the second rebuild
// reads the packed file; the old file is freed inline, inside the clock.
void Rebuild(StepClock& clock) {
  tapedb::TapeRecord tape;
  clock.Start();
  const int to = OpenFile(PackedFile, O_WRONLY | O_CREAT | O_TRUNC);
  {
    const MappedFile from;
    for (int32_t slot = 0; slot < from.Slots(); ++slot) {
      from.CopySlot(slot, tape);
      if (slot == 0 || tape.DeletedLink.Get() == 0) WriteAll(to, &tape, RecLen);
    }
  }
  CloseFile(to);
  if (::rename(PackedFile, DataFile) != 0) FailCall("rename");
  clock.Stop();
}

// Every slot read back and compared, and nothing beyond them; the floor
// keeps no index.
void Check(const Contents& contents, Stage stage) {
  const int fd = OpenFile(DataFile, O_RDONLY);
  const size_t tapes = contents.Tapes(stage).size();
  if (::lseek(fd, 0, SEEK_END) != SlotAt(static_cast<int32_t>(tapes) + 1)) {
    CountMismatch("floor", stage);
  }
  CheckRecords("floor", contents, stage, Numbering::Packed, [&](int32_t rec_num, tapedb::TapeRecord& tape) {
    return ::pread(fd, &tape, RecLen, SlotAt(rec_num)) == static_cast<ssize_t>(RecLen);
  });
  CloseFile(fd);
}

}  // namespace

SideRun RunFloor(const Workload& workload, const Expected& expected, const Contents& contents) {
  const ScratchDirectory scratch;
  SideRun run;
  run.steps[AddStep] = Measure([&](StepClock& clock) { Add(workload, clock); });
  run.steps[WalkStep] = Measure([&](StepClock& clock) { Walk(expected, clock, run); });
  run.steps[WalkAgainStep] = Measure([&](StepClock& clock) { WalkAgain(expected, clock, run); });
  run.steps[LookupStep] = Measure([&](StepClock& clock) { Lookups(workload, expected, clock, run); });
  run.steps[UpdateStep] = Measure([&](StepClock& clock) { Update(workload, clock); });
  Check(contents, Stage::Updated);
  run.steps[DeleteStep] = Measure([&](StepClock& clock) { Delete(workload, clock); });
  run.steps[MenuRebuildStep] = Measure([&](StepClock& clock) { Rebuild(clock); });
  Check(contents, Stage::Rebuilt);
  run.steps[RebuildStep] = Measure([&](StepClock& clock) { Rebuild(clock); });
  Check(contents, Stage::Rebuilt);
  return run;
}

}  // namespace bench
