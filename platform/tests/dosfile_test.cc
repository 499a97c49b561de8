#include "platform/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_hold.h"
#include "platform/iofault.h"
#include "platform/memory.h"

namespace platform {
namespace {

class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "sondrix-dos-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    RecordIo(false);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void Put(const char* name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
  std::filesystem::path dir_, previous_;
};

// The DOS code that each kind of missing name gives.
struct MissingCase {
  const char* what;
  // Calls that need only a name fit here directly; opening and creating also return a handle, so
  // the table reaches them through the Open and Create wrappers.
  DosResult (*call)(const char* name);
  const char* name;
  uint16_t dos;
};
// GoogleTest finds this overload by argument lookup and shows the case's label instead of its raw
// bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.what; }

DosResult Open(const char* name) {
  int h = -1;
  return DosOpen(name, DosReadWrite, h);
}
DosResult Create(const char* name) {
  int h = -1;
  DosResult r = DosCreate(name, h);
  if (r.Ok()) DosClose(h);
  return r;
}

class DosMissingNameTest : public DosFileTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(DosMissingNameTest, GivesTheDosCode) {
  EXPECT_EQ(GetParam().call(GetParam().name).error, GetParam().dos) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Table, DosMissingNameTest,
                         ::testing::Values(MissingCase{"open file", Open, "NONE.DAT", DosFileNotFound},
                                           MissingCase{"open dir", Open, "NODIR/NONE.DAT", DosPathNotFound},
                                           MissingCase{"create dir", Create, "NODIR/NONE.DAT", DosPathNotFound},
                                           MissingCase{"erase file", DosErase, "NONE.DAT", DosFileNotFound},
                                           MissingCase{"erase dir", DosErase, "NODIR/NONE.DAT", DosPathNotFound},
                                           MissingCase{"attributes", DosGetAttributes, "NONE.DAT", DosFileNotFound}));

TEST_F(DosFileTest, AccessCodesDosDoesNotKnowGive12) {
  Put("T.DAT", "x");
  for (uint8_t access : {uint8_t{0x03}, uint8_t{0x07}, uint8_t{0x0A}, uint8_t{0x52}, uint8_t{0x72}}) {
    int h = -1;
    EXPECT_EQ(DosOpen("T.DAT", access, h).error, DosInvalidAccess) << int{access};
  }
  for (uint8_t access : {DosReadWrite, DosReadWriteDenyNone, uint8_t{0x00}, uint8_t{0x82}}) {
    int h = -1;
    ASSERT_TRUE(DosOpen("T.DAT", access, h).Ok()) << int{access};
    EXPECT_TRUE(DosClose(h).Ok());
  }
}

TEST_F(DosFileTest, ADirectoryIsRefusedAsDosRefusesIt) {
  std::filesystem::create_directory("SUB");
  int h = -1;
  // A POSIX open for reading succeeds on a directory, so this refusal cannot come from the errno
  // of a plain open.
  EXPECT_EQ(DosOpen("SUB", 0x00, h).error, DosAccessDenied);
  EXPECT_EQ(DosErase("SUB").error, DosAccessDenied);
}

TEST_F(DosFileTest, HandlesNotOpenedHereGive6) {
  uint32_t done = 0;
  char c;
  // Standard input is a valid descriptor number, but DosOpen or DosCreate did not hand it out, and
  // that is what decides.
  EXPECT_EQ(DosRead(STDIN_FILENO, &c, 1, done).error, DosInvalidHandle);
  EXPECT_EQ(DosClose(-1).error, DosInvalidHandle);
  EXPECT_EQ(DosSeek(12345, 0).error, DosInvalidHandle);
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  ASSERT_TRUE(DosClose(h).Ok());
  EXPECT_EQ(DosWrite(h, "x", 1, done).error, DosInvalidHandle);
  EXPECT_EQ(DosFlush(h).error, DosInvalidHandle);
}

TEST_F(DosFileTest, ReadsAndWritesFollowTheFilePointer) {
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  uint32_t done = 0;
  ASSERT_TRUE(DosWrite(h, "hello", 5, done).Ok());
  EXPECT_EQ(done, 5u);
  ASSERT_TRUE(DosWrite(h, " world", 6, done).Ok());
  ASSERT_TRUE(DosSeek(h, 6).Ok());
  char buffer[16] = {};
  // The file holds 11 bytes, so asking for 16 at offset 6 succeeds with 5 done: meeting the end is
  // a short read, not an error.
  ASSERT_TRUE(DosRead(h, buffer, 16, done).Ok());
  EXPECT_EQ(std::string(buffer, done), "world");
  ASSERT_TRUE(DosSeek(h, 20).Ok());
  // A write of no bytes sets the file's length to the file pointer, in either direction, and needs
  // no buffer.
  ASSERT_TRUE(DosWrite(h, nullptr, 0, done).Ok());  // extends to 20
  ASSERT_TRUE(DosSeek(h, 3).Ok());
  ASSERT_TRUE(DosWrite(h, nullptr, 0, done).Ok());  // cuts to 3
  DosClose(h);
  EXPECT_EQ(std::filesystem::file_size("T.DAT"), 3u);
}

TEST_F(DosFileTest, SeekingToTheEndGivesTheSize) {
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  uint32_t done = 0;
  ASSERT_TRUE(DosWrite(h, "hello", 5, done).Ok());
  // Moving back to 1 first shows that DosSeekEnd finds the end itself and does not just report
  // where the last write stopped.
  ASSERT_TRUE(DosSeek(h, 1).Ok());
  int64_t end = 0;
  ASSERT_TRUE(DosSeekEnd(h, end).Ok());
  EXPECT_EQ(end, 5);
  ASSERT_TRUE(DosWrite(h, "!", 1, done).Ok());  // at the end
  DosClose(h);
  EXPECT_EQ(std::filesystem::file_size("T.DAT"), 6u);
  EXPECT_EQ(DosSeekEnd(h, end).error, DosInvalidHandle);
}

// What the file holds, read through a handle of its own.
std::string Contents(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DosFileTest, WritesIntoMappedBytesReachTheFileAsWritesDo) {
  Put("T.DAT", "0123456789");
  int h = -1;
  ASSERT_TRUE(DosOpen("T.DAT", DosReadWrite, h).Ok());
  EXPECT_FALSE(DosMap(h, 11));  // only bytes the file holds
  // Mapping 8 of the 10 bytes leaves offsets 8 and 9 outside, so that a later write can cross the
  // boundary.
  ASSERT_TRUE(DosMap(h, 8));
  RecordIo(true);
  uint32_t done = 0;
  ASSERT_TRUE(DosSeek(h, 2).Ok());
  ASSERT_TRUE(DosWrite(h, "ab", 2, done).Ok());
  EXPECT_EQ(done, 2u);
  ASSERT_TRUE(DosWrite(h, "cd", 2, done).Ok());  // on from the file pointer
  // The handle is still open and unflushed here, so mapped writes must be visible to other readers
  // at once.
  EXPECT_EQ(Contents("T.DAT"), "01abcd6789");
  ASSERT_TRUE(DosSeek(h, 7).Ok());
  // Only the first of the four bytes, at offset 7, lies in the mapping. The other three go to
  // offsets 8 to 10, and the file grows from 10 to 11 bytes.
  ASSERT_TRUE(DosWrite(h, "wxyz", 4, done).Ok());  // past the mapped bytes
  EXPECT_EQ(Contents("T.DAT"), "01abcd6wxyz");
  // The seams see each of them as a write.
  FailIo("T.DAT", IoOp::Write, 1, EIO);
  ASSERT_TRUE(DosSeek(h, 0).Ok());
  EXPECT_EQ(DosWrite(h, "!", 1, done).error, DosUnmappedErrnoBase + EIO);
  // The four are ab, cd, wxyz and the failed write: a fault still counts as an operation, while
  // the fault's own count of 1 began when it was armed.
  EXPECT_EQ(IoCount("T.DAT", IoOp::Write), 4u);
  // A cut inside the mapped bytes leaves writes to the file itself.
  ASSERT_TRUE(DosSeek(h, 3).Ok());
  ASSERT_TRUE(DosWrite(h, nullptr, 0, done).Ok());
  ASSERT_TRUE(DosSeek(h, 1).Ok());
  ASSERT_TRUE(DosWrite(h, "#", 1, done).Ok());
  ASSERT_TRUE(DosSeek(h, 3).Ok());
  ASSERT_TRUE(DosWrite(h, "$$", 2, done).Ok());
  DosClose(h);
  // The cut leaves 01a, the next write makes it 0#a, and the last appends two bytes at offset 3.
  // The leading 0 also shows that the failed write changed nothing.
  EXPECT_EQ(Contents("T.DAT"), "0#a$$");
}

// Reads through the map against the same reads through the system: the
// bytes written since (past the first mapping's end too), the end of the
// file, a cut, and the read seams.
TEST_F(DosFileTest, ReadsThroughTheMapFollowTheFileAsItGrowsAndIsCut) {
  constexpr uint32_t kPiece = 4096;
  constexpr uint32_t kPieces = 640;  // 2.5 MiB: the mapping must grow
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  DosReadThroughMap(h);
  std::string piece(kPiece, '\0');
  std::string back(kPiece, '\0');
  uint32_t done = 0;
  for (uint32_t n = 0; n < kPieces; ++n) {
    std::memset(piece.data(), 'a' + static_cast<int>(n % 26), kPiece);
    std::memcpy(piece.data(), &n, sizeof n);
    ASSERT_TRUE(DosSeek(h, int64_t{n} * kPiece).Ok());
    ASSERT_TRUE(DosWrite(h, piece.data(), kPiece, done).Ok());
    ASSERT_TRUE(DosSeek(h, int64_t{n} * kPiece).Ok());
    ASSERT_TRUE(DosRead(h, back.data(), kPiece, done).Ok());
    ASSERT_EQ(done, kPiece);
    ASSERT_EQ(back, piece) << "piece " << n;
  }
  // Across the end of the file: what is there, as a read through the system.
  ASSERT_TRUE(DosSeek(h, int64_t{kPieces} * kPiece - 10).Ok());
  ASSERT_TRUE(DosRead(h, back.data(), 100, done).Ok());
  EXPECT_EQ(done, 10u);
  // Cut by the handle itself, then grown again.
  ASSERT_TRUE(DosSeek(h, 6).Ok());
  ASSERT_TRUE(DosWrite(h, nullptr, 0, done).Ok());
  ASSERT_TRUE(DosSeek(h, 0).Ok());
  ASSERT_TRUE(DosRead(h, back.data(), 100, done).Ok());
  EXPECT_EQ(done, 6u);
  ASSERT_TRUE(DosWrite(h, "xyz", 3, done).Ok());
  ASSERT_TRUE(DosSeek(h, 4).Ok());
  ASSERT_TRUE(DosRead(h, back.data(), 5, done).Ok());
  EXPECT_EQ(back.substr(0, done), std::string("aaxyz"));
  // The seams strike reads as before.
  RecordIo(true);
  FailIo("T.DAT", IoOp::Read, 1, EIO);
  ASSERT_TRUE(DosSeek(h, 0).Ok());
  EXPECT_EQ(DosRead(h, back.data(), 4, done).error, DosUnmappedErrnoBase + EIO);
  EXPECT_TRUE(DosRead(h, back.data(), 4, done).Ok());
  EXPECT_EQ(IoCount("T.DAT", IoOp::Read), 2u);
  DosClose(h);
}

// Another program cuts the file short while it is mapped: the copy out of
// the vanished pages ends as a short read instead of a bus error.
TEST_F(DosFileTest, AFileCutShortUnderneathGivesAShortRead) {
  Put("T.DAT", std::string(3 * 4096, 'r'));
  int h = -1;
  ASSERT_TRUE(DosOpen("T.DAT", DosReadWrite, h).Ok());
  DosReadThroughMap(h);
  char back[4096];
  uint32_t done = 0;
  ASSERT_TRUE(DosSeek(h, 8192).Ok());
  ASSERT_TRUE(DosRead(h, back, sizeof back, done).Ok());
  ASSERT_EQ(done, sizeof back);
  ASSERT_EQ(::truncate("T.DAT", 100), 0);
  ASSERT_TRUE(DosSeek(h, 8192).Ok());
  ASSERT_TRUE(DosRead(h, back, sizeof back, done).Ok());
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(DosSeek(h, 50).Ok());
  ASSERT_TRUE(DosRead(h, back, sizeof back, done).Ok());
  EXPECT_EQ(done, 50u);
  EXPECT_EQ(back[49], 'r');
  DosClose(h);
}

// How many descriptors of this process refer to the file.
int OpenInThisProcess(dev_t device, ino_t inode) {
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) ++open;
  }
  return open;
}

// A hold whose file's name is gone may be the file's last descriptor; a
// big one is let go on a thread, which the wait for erased closes covers.
TEST_F(DosFileTest, AHoldOnAnErasedFileIsLetGoAsErasedClosesAre) {
  struct Case {
    const char* name;
    off_t size;
    bool erased;
  };
  for (const Case c : {Case{"SMALL.DAT", 4096, true}, Case{"BIG.DAT", off_t{9} << 20, true},
                       Case{"KEPT.DAT", off_t{9} << 20, false}}) {
    SCOPED_TRACE(c.name);
    Put(c.name, "x");
    ASSERT_EQ(::truncate(c.name, c.size), 0);
    int held = -1;
    ASSERT_EQ(HoldFile(c.name, held), FileHold::Held);
    struct stat file {};
    ASSERT_EQ(::fstat(held, &file), 0);
    if (c.erased) {
      ASSERT_EQ(::unlink(c.name), 0);
    }
    ReleaseFile(held);
    DosAwaitErasedCloses();
    // Known by the file, not by the descriptor's number, which another open
    // may have taken since.
    EXPECT_EQ(OpenInThisProcess(file.st_dev, file.st_ino), 0);
    // The lock went with the descriptor: the file can be held again.
    if (!c.erased) {
      int again = -1;
      EXPECT_EQ(HoldFile(c.name, again), FileHold::Held);
      ReleaseFile(again);
    }
  }
}

// A big erased file's close on its thread is its last, holds or not: a
// hold on it comes to hold nothing, and holds on other files stay.
TEST_F(DosFileTest, AnErasedCloseLeavesHoldsOnTheFileHoldingNothing) {
  for (const char* name : {"OLD.DAT", "KEPT.DAT"}) {
    Put(name, "x");
    ASSERT_EQ(::truncate(name, off_t{9} << 20), 0);
  }
  int old_hold = -1, kept_hold = -1, h = -1;
  ASSERT_EQ(HoldFile("OLD.DAT", old_hold), FileHold::Held);
  ASSERT_EQ(HoldFile("KEPT.DAT", kept_hold), FileHold::Held);
  struct stat old_file {};
  ASSERT_EQ(::fstat(old_hold, &old_file), 0);
  ASSERT_TRUE(DosOpen("OLD.DAT", DosReadWrite, h).Ok());
  ASSERT_TRUE(DosErase("OLD.DAT").Ok());
  DosCloseErased(h);
  DosAwaitErasedCloses();
  struct stat now {};
  ASSERT_EQ(::fstat(old_hold, &now), 0) << "the holder's handle stays open";
  EXPECT_FALSE(now.st_dev == old_file.st_dev && now.st_ino == old_file.st_ino);
  EXPECT_TRUE(HoldsFile(kept_hold, "KEPT.DAT"));
  int other = -1;
  EXPECT_EQ(HoldFile("KEPT.DAT", other), FileHold::HeldByOther);
  // The emptied hold is one more descriptor of what it now refers to (the
  // descriptor's number may be taken again at once: it is not looked at).
  const int before = OpenInThisProcess(now.st_dev, now.st_ino);
  ReleaseFile(old_hold);
  ReleaseFile(kept_hold);
  EXPECT_EQ(OpenInThisProcess(now.st_dev, now.st_ino), before - 1);
  EXPECT_EQ(HoldFile("KEPT.DAT", other), FileHold::Held);
  ReleaseFile(other);
}

TEST_F(DosFileTest, RenameRefusesAnExistingTarget) {
  Put("A.DAT", "a");
  Put("B.DAT", "b");
  // POSIX rename would silently replace B.DAT, so the layer has to refuse an existing target.
  // A.DAT must survive the refusal, as the last rename still needs it.
  EXPECT_EQ(DosRename("A.DAT", "B.DAT").error, DosAccessDenied);
  EXPECT_EQ(DosRename("NONE.DAT", "C.DAT").error, DosFileNotFound);
  EXPECT_EQ(DosRename("A.DAT", "NODIR/C.DAT").error, DosPathNotFound);
  EXPECT_TRUE(DosRename("A.DAT", "C.DAT").Ok());
  EXPECT_FALSE(std::filesystem::exists("A.DAT"));
}

// Names have no case: an existing file of any case is the one meant, and
// new files are named in upper case.
TEST_F(DosFileTest, NamesMatchTheirFilesWithoutRegardToCase) {
  Put("SONDRIX.DAT", "data");
  Put("Tapes.Ix", "index");
  int h = -1;
  ASSERT_TRUE(DosOpen("sondrix.dat", DosReadWrite, h).Ok());
  DosClose(h);
  EXPECT_TRUE(DosGetAttributes("Sondrix.DAT").Ok());
  EXPECT_TRUE(DosGetAttributes("TAPES.IX").Ok());
  EXPECT_EQ(DosGetAttributes("sondrix.ix").error, DosFileNotFound);
  ASSERT_TRUE(DosCreate("tapes.ix", h).Ok());  // replaces Tapes.Ix
  DosClose(h);
  ASSERT_TRUE(DosCreate("new.dat", h).Ok());
  DosClose(h);
  EXPECT_EQ(DosRename("sondrix.dat", "NEW.DAT").error, DosAccessDenied);
  EXPECT_TRUE(DosRename("sondrix.dat", "sondrix.sav").Ok());
  EXPECT_TRUE(DosErase("new.DAT").Ok());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SONDRIX.SAV", "Tapes.Ix"}));
  EXPECT_EQ(Contents("Tapes.Ix"), "");
}

TEST_F(DosFileTest, SeamRecordsAndFailsTheNthOperation) {
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  // Recording starts after the create, so event 0 is the first write.
  RecordIo(true);
  FailIo("T.DAT", IoOp::Write, 2, EIO);
  uint32_t done = 0;
  EXPECT_TRUE(DosWrite(h, "ab", 2, done).Ok());
  DosResult r = DosWrite(h, "cd", 2, done);
  EXPECT_EQ(r.error, DosUnmappedErrnoBase + EIO);
  EXPECT_TRUE(DosWrite(h, "ef", 2, done).Ok());  // the fault struck once
  FailIo("T.DAT", IoOp::Write, 1, ENOSPC);
  r = DosWrite(h, "gh", 2, done);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(done, 0u);  // a full disk is a short write
  FailIo("T.DAT", IoOp::Read, 1, ENOMEDIUM);
  char c;
  // A missing medium is reported through drive_not_ready, apart from the numbered DOS errors.
  EXPECT_TRUE(DosRead(h, &c, 1, done).drive_not_ready);
  EXPECT_EQ(IoCount("T.DAT", IoOp::Write), 4u);
  EXPECT_EQ(IoCount("T.DAT", IoOp::Read), 1u);
  // Event 1 is the failed write, which began at offset 2, just after ab. It did not move the
  // pointer, so ef lands at the same offset and the file ends with 4 bytes.
  EXPECT_EQ(IoEvents("T.DAT")[1].position, 2);
  EXPECT_EQ(IoCount("OTHER.DAT", IoOp::Write), 0u);
  DosClose(h);
  EXPECT_EQ(std::filesystem::file_size("T.DAT"), 4u);
}

// Every errno the file layer maps, as a failing seek on an open handle
// gives it back; one without a DOS code keeps its own number.
TEST_F(DosFileTest, ErrnoBecomesTheDosCode) {
  const struct {
    int error;
    uint16_t dos;
    // clang-format off
  } cases[] = {
      {EMFILE, DosTooManyOpenFiles}, {ENFILE, DosTooManyOpenFiles},
      {EACCES, DosAccessDenied},     {EPERM, DosAccessDenied},
      {EROFS, DosAccessDenied},      {ETXTBSY, DosAccessDenied},
      {EEXIST, DosAccessDenied},     {EISDIR, DosAccessDenied},
      {EBADF, DosInvalidHandle},     {ENOMEM, DosNotEnoughMemory},
      {EXDEV, DosNotSameDevice},     {ENOTDIR, DosPathNotFound},
      {ENAMETOOLONG, DosPathNotFound},
      {EIO, static_cast<uint16_t>(DosUnmappedErrnoBase + EIO)},
  };
  // clang-format on
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  RecordIo(true);
  for (const auto& c : cases) {
    // Each fault is armed for the next seek and strikes once, so every round starts with none left
    // over.
    FailIo("T.DAT", IoOp::Seek, 1, c.error);
    const DosResult r = DosSeek(h, 0);
    EXPECT_EQ(r.error, c.dos) << std::strerror(c.error);
    EXPECT_FALSE(r.drive_not_ready) << std::strerror(c.error);
  }
  DosClose(h);
}

// Each cause this machine can bring about, met by the call that meets it:
// the system's own errno through the mapping, where the table above feeds
// the mapping errnos of its choosing. (Root meets no permission bits, so a
// refusal comes from the system's own files.)
void PutFile(const char* name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

struct CauseCase {
  const char* cause;
  DosResult (*call)();
  uint16_t dos;
};
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.cause; }

class DosCauseTest : public DosFileTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(DosCauseTest, GivesTheDosCodeOfItsCause) {
  const DosResult r = GetParam().call();
  EXPECT_EQ(r.error, GetParam().dos) << GetParam().cause;
  EXPECT_FALSE(r.drive_not_ready);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, DosCauseTest,
    ::testing::Values(
        CauseCase{"ENOTDIR: a path through a file",
                  [] {
                    PutFile("F.DAT", "x");
                    return Open("F.DAT/X.DAT");
                  },
                  DosPathNotFound},
        CauseCase{"ENAMETOOLONG: a name longer than the system's", [] { return Open(std::string(300, 'N').c_str()); },
                  DosPathNotFound},
        CauseCase{"ETXTBSY: writing the running program", [] { return Open("/proc/self/exe"); }, DosAccessDenied},
        CauseCase{"EACCES: a file made where the system lets none be", [] { return Create("/sys/SONDRIX.DAT"); },
                  DosAccessDenied},
        CauseCase{"EPERM: erasing a file of the system's", [] { return DosErase("/proc/version"); }, DosAccessDenied},
        CauseCase{"EEXIST: renaming onto a file",
                  [] {
                    PutFile("A.DAT", "a");
                    PutFile("B.DAT", "b");
                    return DosRename("A.DAT", "B.DAT");
                  },
                  DosAccessDenied},
        CauseCase{"EMFILE: no descriptor left",
                  [] {
                    PutFile("T.DAT", "t");
                    // Descriptors below the lowest free one stay; no new one is left.
                    const int lowest_free = ::dup(0);
                    ::close(lowest_free);
                    rlimit before{};
                    ::getrlimit(RLIMIT_NOFILE, &before);
                    rlimit low = before;
                    low.rlim_cur = static_cast<rlim_t>(lowest_free);
                    ::setrlimit(RLIMIT_NOFILE, &low);
                    const DosResult r = Open("T.DAT");
                    ::setrlimit(RLIMIT_NOFILE, &before);
                    return r;
                  },
                  DosTooManyOpenFiles}),
    [](const auto& info) { return std::string(info.param.cause).substr(0, std::string(info.param.cause).find(':')); });

TEST_F(DosFileTest, RenamingToAnotherFileSystemGives17) {
  struct stat here {
  }, shm{};
  if (::stat(".", &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  Put("T.DAT", "t");
  const std::string there = "/dev/shm/sondrix-dos-" + std::to_string(::getpid()) + ".DAT";
  EXPECT_EQ(DosRename("T.DAT", there.c_str()).error, DosNotSameDevice);
  ::unlink(there.c_str());
  EXPECT_TRUE(std::filesystem::exists("T.DAT"));
}

TEST_F(DosFileTest, StickyFaultsStrikeEveryTime) {
  int h = -1;
  ASSERT_TRUE(DosCreate("T.DAT", h).Ok());
  RecordIo(true);
  FailIoFrom("T.DAT", IoOp::Seek, 2, EBADF);
  EXPECT_TRUE(DosSeek(h, 1).Ok());
  EXPECT_EQ(DosSeek(h, 1).error, DosInvalidHandle);
  EXPECT_EQ(DosSeek(h, 1).error, DosInvalidHandle);
  RecordIo(false);  // off: no record, no faults
  EXPECT_TRUE(DosSeek(h, 1).Ok());
  // Three seeks were made while recording was on, yet the count is 0: turning it off drops the
  // earlier record too.
  EXPECT_EQ(IoCount("T.DAT", IoOp::Seek), 0u);
  DosClose(h);
}

TEST(MemoryTest, NotionalHeapCountsDown) {
  const uint64_t before = FreeMemory();
  EXPECT_LE(before, NotionalHeapLimit);
  SetFreeMemoryForTests(10000);
  // The largest block equals all the free memory, so the counter models no fragmentation.
  EXPECT_EQ(LargestFreeBlock(), 10000u);
  EXPECT_TRUE(TakeMemory(4001));
  EXPECT_TRUE(TakeMemory(4001));
  // Two takes leave 10000 - 8002 = 1998, too little for a third. A refused take must subtract
  // nothing, which the next check confirms.
  EXPECT_FALSE(TakeMemory(4001));
  EXPECT_EQ(FreeMemory(), 1998u);
  GiveMemory(8002);
  EXPECT_EQ(FreeMemory(), 10000u);
  SetFreeMemoryForTests(before);
}

}  // namespace
}  // namespace platform
