#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isam/file_layer.h"
#include "isam/isam.h"
#include "isam/tests/common/engine_fixture.h"
#include "platform/iofault.h"
#include "platform/memory.h"

namespace isam {
namespace {

using platform::IoEvent;
using platform::IoOp;
using test::FileBytes;

class FileLayerTest : public test::EngineTest {
 protected:
  static void Put(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
  static IsamFile Opened(const std::string& name) {
    IsamFile f;
    AssignIsamFile(f, name);
    OpenIsamFile(f, false);
    EXPECT_TRUE(IsamStatus.Ok);
    return f;
  }
  static std::vector<uint32_t> Sizes(const std::string& name, IoOp op) {
    std::vector<uint32_t> sizes;
    for (const IoEvent& e : platform::IoEvents(name)) {
      if (e.op == op) sizes.push_back(e.bytes);
    }
    return sizes;
  }
  static int OpenDescriptors() {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      (void)e;
      ++n;
    }
    return n;
  }
};

TEST_F(FileLayerTest, AssignCutsNamesTo64Characters) {
  IsamFile f;
  AssignIsamFile(f, std::string(70, 'N'));
  EXPECT_EQ(std::string(f.Name), std::string(64, 'N'));
  EXPECT_EQ(f.Handle, -1);
}

TEST_F(FileLayerTest, MissingFilesAndDirectories) {
  IsamFile f;
  AssignIsamFile(f, "NODIR/T.DAT");
  CreateIsamFile(f);
  // The same missing directory gives 9900 when creating and 9903 when opening, where it looks like
  // a missing file.
  EXPECT_EQ(IsamStatus.Error, 9900);
  ClearIsamStatus();
  OpenIsamFile(f, false);
  EXPECT_EQ(IsamStatus.Error, 9903);
  ClearIsamStatus();
  AssignIsamFile(f, "T.DAT");
  OpenIsamFile(f, false);
  EXPECT_EQ(IsamStatus.Error, 9903);
  EXPECT_FALSE(f.IsOpen());
  ClearIsamStatus();
  EraseIsamFile(f);
  EXPECT_EQ(IsamStatus.Error, 9903);
  ClearIsamStatus();
  // Here a missing file is a plain answer and not an error, so the status stays Ok.
  EXPECT_FALSE(IsamFileExists("T.DAT"));
  EXPECT_TRUE(IsamStatus.Ok);
}

TEST_F(FileLayerTest, CreateTruncatesAndKeepsTheHandle) {
  Put("T.DAT", "old contents");
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  CreateIsamFile(f);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_TRUE(f.IsOpen());
  WriteIsamFile(f, "ab", 2);
  CloseIsamFile(f);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_FALSE(f.IsOpen());
  // Without truncation the old tail would remain and the file would read "abd contents".
  EXPECT_EQ(FileBytes("T.DAT"), "ab");
  EXPECT_TRUE(IsamFileExists("T.DAT"));
}

// Failures of the operating system, forced through the I/O seam, surface as
// the engine errors of the DOS codes they stand for.
struct ErrnoCase {
  IoOp op;
  int error;
  int16_t expected;
  uint16_t dos_error;  // checked with 10140
  // Follows the operation and not the errno: the Open cases that end in 10140 have 0x3D, the
  // Create case 0x3C.
  uint8_t dos_function;
};
void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << "op " << static_cast<int>(c.op) << " errno " << c.error; }

class FileLayerErrnoTest : public FileLayerTest, public ::testing::WithParamInterface<ErrnoCase> {};

// Runs the one operation of the case on T.DAT (which exists and, except for
// create and open, is open).
void RunOperation(IoOp op, IsamFile& f) {
  char buffer[4] = {};
  switch (op) {
    case IoOp::Create: CreateIsamFile(f); break;
    case IoOp::Open: OpenIsamFile(f, false); break;
    case IoOp::Close: CloseIsamFile(f); break;
    case IoOp::Read: ReadIsamFileExact(f, buffer, 4); break;
    case IoOp::Write: WriteIsamFile(f, buffer, 4); break;
    case IoOp::Seek: SeekIsamFile(f, 2); break;
    case IoOp::Erase: EraseIsamFile(f); break;
    case IoOp::Rename: RenameIsamFile(f, "U.DAT"); break;
    case IoOp::Flush: FlushIsamFile(f, false); break;
    case IoOp::Attributes: IsamFileExists(f.Name); break;
    case IoOp::Allocate: AllocateIsamFile(f, 4); break;
  }
}

TEST_P(FileLayerErrnoTest, MapsToTheEngineError) {
  const ErrnoCase& c = GetParam();
  Put("T.DAT", "0123456789");
  IsamFile f = Opened("T.DAT");
  // Comes before WatchIo and FailIo, so that this close is neither recorded nor made to fail.
  if (c.op == IoOp::Create || c.op == IoOp::Open) CloseIsamFile(f);
  test::WatchIo();
  platform::FailIo("T.DAT", c.op, 1, c.error);
  RunOperation(c.op, f);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, c.expected);
  if (c.expected == 10140) {
    EXPECT_EQ(IsamStatus.DosError, c.dos_error);
    EXPECT_EQ(IsamStatus.DosFunction, c.dos_function);
  }
  // Whether the handle is still open depends on the operation; closing one already given up would
  // be an error of its own.
  if (f.IsOpen()) CloseIsamFile(f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileLayerErrnoTest,
    ::testing::Values(ErrnoCase{IoOp::Open, EACCES, 10140, 5, 0x3D}, ErrnoCase{IoOp::Open, EPERM, 10140, 5, 0x3D},
                      ErrnoCase{IoOp::Open, ETXTBSY, 10140, 5, 0x3D}, ErrnoCase{IoOp::Open, EMFILE, 9901, 0, 0},
                      ErrnoCase{IoOp::Open, ENOENT, 9903, 0, 0}, ErrnoCase{IoOp::Open, ENOMEDIUM, 10110, 0, 0},
                      ErrnoCase{IoOp::Create, EROFS, 10140, 5, 0x3C}, ErrnoCase{IoOp::Create, ENFILE, 9901, 0, 0},
                      ErrnoCase{IoOp::Create, ENOENT, 9900, 0, 0}, ErrnoCase{IoOp::Close, EBADF, 9904, 0, 0},
                      ErrnoCase{IoOp::Close, EIO, 10140, 1000 + EIO, 0x3E}, ErrnoCase{IoOp::Read, EBADF, 9904, 0, 0},
                      ErrnoCase{IoOp::Read, EIO, 10140, 1000 + EIO, 0x3F},
                      ErrnoCase{IoOp::Read, ENOMEDIUM, 10110, 0, 0}, ErrnoCase{IoOp::Write, ENOSPC, 10075, 0, 0},
                      ErrnoCase{IoOp::Write, EBADF, 9904, 0, 0}, ErrnoCase{IoOp::Write, EACCES, 10140, 5, 0x40},
                      ErrnoCase{IoOp::Seek, EBADF, 9904, 0, 0}, ErrnoCase{IoOp::Erase, EACCES, 10140, 5, 0x41},
                      ErrnoCase{IoOp::Rename, EXDEV, 9900, 0, 0}, ErrnoCase{IoOp::Rename, ENOENT, 9903, 0, 0},
                      ErrnoCase{IoOp::Flush, EBADF, 9904, 0, 0}, ErrnoCase{IoOp::Flush, EIO, 10140, 1000 + EIO, 0x45},
                      ErrnoCase{IoOp::Attributes, ENOMEDIUM, 10110, 0, 0}));

TEST_F(FileLayerTest, DosErrorOutlivesTheNextSuccessfulCall) {
  Put("T.DAT", "x");
  test::WatchIo();
  platform::FailIo("T.DAT", IoOp::Open, 1, EACCES);
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  OpenIsamFile(f, false);
  ASSERT_EQ(IsamStatus.Error, 10140);
  ClearIsamStatus();
  OpenIsamFile(f, false);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 0);
  // Neither ClearIsamStatus nor a successful call resets DosError, so it says nothing about the
  // last call unless Error is looked at first.
  EXPECT_EQ(IsamStatus.DosError, 5);
  CloseIsamFile(f);
}

TEST_F(FileLayerTest, RenameNeverReplacesAnExistingFile) {
  Put("T.DAT", "new");
  Put("T.SAV", "only complete copy");
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  // The system's plain rename would silently replace T.SAV, so the layer has to refuse this
  // itself, with the error of a denied access.
  RenameIsamFile(f, "T.SAV");
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(IsamStatus.DosError, 5);
  EXPECT_EQ(IsamStatus.DosFunction, 0x56);
  EXPECT_EQ(FileBytes("T.SAV"), "only complete copy");
  EXPECT_EQ(FileBytes("T.DAT"), "new");
  ClearIsamStatus();
  RenameIsamFile(f, "U.DAT");
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(FileBytes("U.DAT"), "new");
  EXPECT_FALSE(IsamFileExists("T.DAT"));
  // f still carries the name T.DAT after the rename, and that file is gone, so the source is not
  // found.
  RenameIsamFile(f, "V.DAT");
  EXPECT_EQ(IsamStatus.Error, 9903);
}

TEST_F(FileLayerTest, ShortReadAndTruncatingWrite) {
  Put("T.DAT", "0123456789");
  IsamFile f = Opened("T.DAT");
  char buffer[16] = {};
  SeekIsamFile(f, 8);
  // Two bytes remain from position 8. ReadIsamFile returns 2 and counts that as success, while
  // ReadIsamFileExact treats anything short of the 3 wanted as error 10070.
  EXPECT_EQ(ReadIsamFile(f, buffer, 16), 2u);
  EXPECT_TRUE(IsamStatus.Ok);
  SeekIsamFile(f, 8);
  ReadIsamFileExact(f, buffer, 3);
  EXPECT_EQ(IsamStatus.Error, 10070);
  ClearIsamStatus();
  SeekIsamFile(f, 4);
  // As in DOS, a write of no bytes cuts the file off at the current position, here after four
  // bytes.
  WriteIsamFile(f, nullptr, 0);
  EXPECT_TRUE(IsamStatus.Ok);
  CloseIsamFile(f);
  EXPECT_EQ(FileBytes("T.DAT"), "0123");
}

TEST_F(FileLayerTest, PositionsBeforeTheStartReadAndWriteNothing) {
  Put("T.DAT", "0123456789");
  IsamFile f = Opened("T.DAT");
  char buffer[4] = {'a', 'b', 'c', 'd'};
  // A negative position gives the same errors as reading past the end and writing to a full disk.
  ReadIsamBlock(f, -4, 4, buffer);
  EXPECT_EQ(IsamStatus.Error, 10070);
  ClearIsamStatus();
  WriteIsamBlock(f, -4, 4, buffer);
  EXPECT_EQ(IsamStatus.Error, 10075);
  CloseIsamFile(f);
  EXPECT_EQ(FileBytes("T.DAT"), "0123456789");
}

TEST_F(FileLayerTest, BlocksMoveInPiecesOf65520) {
  std::string data(70000, '\0');
  // The values repeat every 256 bytes, and 65520 is not a multiple of 256, so a second piece taken
  // from the start of the buffer would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  CreateIsamFile(f);
  test::WatchIo();
  WriteIsamBlock(f, 100, 70000, data.data());
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(Sizes("T.DAT", IoOp::Write), (std::vector<uint32_t>{65520, 4480}));
  std::string back(70000, '\0');
  ReadIsamBlock(f, 100, 70000, back.data());
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(Sizes("T.DAT", IoOp::Read), (std::vector<uint32_t>{65520, 4480}));
  std::vector<IoEvent> events = platform::IoEvents("T.DAT");
  EXPECT_EQ(events[1].position, 100);
  EXPECT_EQ(events[2].position, 100 + 65520);
  EXPECT_EQ(back, data);
  CloseIsamFile(f);
}

TEST_F(FileLayerTest, BlockStopsAtTheFirstFailedPiece) {
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  CreateIsamFile(f);
  std::string data(140000, 'x');
  test::WatchIo();
  platform::FailIo("T.DAT", IoOp::Write, 1, ENOSPC);
  WriteIsamBlock(f, 0, 140000, data.data());
  EXPECT_EQ(IsamStatus.Error, 10075);
  // The 140000 bytes would need three pieces; the failed attempt counts as one, and no other
  // follows it.
  EXPECT_EQ(platform::IoCount("T.DAT", IoOp::Write), 1u);
  CloseIsamFile(f);
}

struct ExtendCase {
  int64_t length;
  std::vector<uint32_t> pieces;
};
void PrintTo(const ExtendCase& c, std::ostream* os) { *os << c.length; }

class ExtendTest : public FileLayerTest, public ::testing::WithParamInterface<ExtendCase> {};

TEST_P(ExtendTest, WritesZerosInPiecesOf65520) {
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  CreateIsamFile(f);
  WriteIsamFile(f, "abc", 3);
  test::WatchIo();
  ExtendIsamFile(f, 1, GetParam().length);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(Sizes("T.DAT", IoOp::Write), GetParam().pieces);
  CloseIsamFile(f);
  std::string bytes = FileBytes("T.DAT");
  EXPECT_EQ(bytes, "a" + std::string(GetParam().length, '\0') + (GetParam().length < 2 ? "c" : ""));
}

INSTANTIATE_TEST_SUITE_P(Table, ExtendTest,
                         ::testing::Values(ExtendCase{1, {1}}, ExtendCase{11922, {11922}}, ExtendCase{65520, {65520}},
                                           ExtendCase{65521, {65520, 1}}, ExtendCase{140000, {65520, 65520, 8960}}));

TEST_F(FileLayerTest, PositionsBeyondFourGigabytesAreExact) {
  IsamFile f;
  AssignIsamFile(f, "BIG.DAT");
  CreateIsamFile(f);
  const int64_t far = (int64_t{1} << 32) + 12345;
  WriteIsamBlock(f, far, 4, "tail");
  ASSERT_TRUE(IsamStatus.Ok);
  char back[4] = {};
  ReadIsamBlock(f, far, 4, back);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(std::string(back, 4), "tail");
  CloseIsamFile(f);
  EXPECT_EQ(std::filesystem::file_size("BIG.DAT"), static_cast<uintmax_t>(far + 4));
}

TEST_F(FileLayerTest, AHandleNotOpenedHereIsNeverTouched) {
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  // A valid descriptor of the process that this layer did not open. The fcntl call shows that it
  // is still open afterwards, which requires the test to be started with standard input open.
  f.Handle = STDIN_FILENO;
  CloseIsamFile(f);
  EXPECT_EQ(IsamStatus.Error, 9904);
  EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1);
}

TEST_F(FileLayerTest, FlushMakesTheFileDurable) {
  IsamFile f;
  AssignIsamFile(f, "T.DAT");
  CreateIsamFile(f);
  test::WatchIo();
  FlushIsamFile(f, false);
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(platform::IoCount("T.DAT", IoOp::Flush), 1u);
  CloseIsamFile(f);
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // 251 is a prime that does not divide the copy's block sizes, so a block that is repeated or out
  // of place changes the result.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

TEST_F(FileLayerTest, CopyUsesTheLargestBufferAndErasesOnRequest) {
  Put("A.DAT", Pattern(150000));
  test::WatchIo();
  CopyIsamFile("A.DAT", "B.DAT", false);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(FileBytes("B.DAT"), Pattern(150000));
  EXPECT_EQ(Sizes("B.DAT", IoOp::Write), (std::vector<uint32_t>{63488, 63488, 23024}));
  CopyIsamFile("B.DAT", "C.DAT", true);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_FALSE(IsamFileExists("B.DAT"));
  EXPECT_EQ(FileBytes("C.DAT"), Pattern(150000));
}

TEST_F(FileLayerTest, CopyBufferShrinksToWholeMultiplesOf2048) {
  Put("A.DAT", Pattern(10000));
  platform::SetFreeMemoryForTests(5000);
  test::WatchIo();
  CopyIsamFile("A.DAT", "B.DAT", false);
  ASSERT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(Sizes("A.DAT", IoOp::Read), (std::vector<uint32_t>{4096, 4096, 4096, 4096}));
  EXPECT_EQ(FileBytes("B.DAT"), Pattern(10000));
  EXPECT_EQ(platform::FreeMemory(), 5000u);
}

// The descriptor of an erased file is closed on another thread: wait for
// it rather than for a fixed time.
bool DescriptorsComeBackTo(int count, int (*open_descriptors)()) {
  // Gives up after 500 tries 10 ms apart, about five seconds.
  for (int i = 0; i < 500; ++i) {
    if (open_descriptors() == count) return true;
    ::usleep(10000);
  }
  return false;
}

// A small file is closed at once, a big one (here sparse, so that it costs
// nothing to make) on a thread of its own.
TEST_F(FileLayerTest, EraseOpenLeavesNeitherNameNorDescriptor) {
  for (const off_t size : {off_t{1} << 20, off_t{64} << 20}) {
    Put("T.SAV", "");
    ASSERT_EQ(::truncate("T.SAV", size), 0);
    // Taken before T.SAV is opened, so the count to come back to does not include its descriptor.
    const int descriptors = OpenDescriptors();
    IsamFile f = Opened("T.SAV");
    EraseOpenIsamFile(f);
    EXPECT_TRUE(IsamStatus.Ok) << size;
    EXPECT_FALSE(f.IsOpen()) << size;
    EXPECT_FALSE(IsamFileExists("T.SAV")) << size;
    // Only the small file must already be closed when the call returns; for the big one the count
    // may still be one higher.
    if (size < (off_t{8} << 20)) {
      EXPECT_EQ(OpenDescriptors(), descriptors);
    }
    EXPECT_TRUE(DescriptorsComeBackTo(descriptors, OpenDescriptors)) << size;
    // The handle given up is refused, as any closed one is.
    CloseIsamFile(f);
    EXPECT_EQ(IsamStatus.Error, 9904) << size;
    ClearIsamStatus();
  }
}

TEST_F(FileLayerTest, EraseOpenThatFailsClosesAndKeepsTheFile) {
  Put("T.SAV", "old data");
  const int descriptors = OpenDescriptors();
  IsamFile f = Opened("T.SAV");
  test::WatchIo();
  platform::FailIo("T.SAV", IoOp::Erase, 1, EACCES);
  EraseOpenIsamFile(f);
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(IsamStatus.DosFunction, 0x41);
  // The handle is given up even though the erase failed, while the name and the contents stay.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(FileBytes("T.SAV"), "old data");
}

TEST_F(FileLayerTest, CopyFailuresLeaveBothFilesClosed) {
  Put("A.DAT", Pattern(200000));
  const int descriptors = OpenDescriptors();

  // One byte less than the smallest buffer of 2048, so the copy fails with 10411 before it can
  // move any data.
  platform::SetFreeMemoryForTests(2047);
  CopyIsamFile("A.DAT", "B.DAT", true);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10411);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  platform::SetFreeMemoryForTests(1 << 20);

  test::WatchIo();
  // The first block is copied before the second read fails, so this stops in the middle of the
  // copy. A.DAT must survive although erasing was requested.
  platform::FailIo("A.DAT", IoOp::Read, 2, EIO);
  CopyIsamFile("A.DAT", "B.DAT", true);
  EXPECT_EQ(IsamStatus.Error, 10140);
  EXPECT_EQ(IsamStatus.DosFunction, 0x3F);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(IsamFileExists("A.DAT"));

  platform::FailIo("B.DAT", IoOp::Write, 1, ENOSPC);
  CopyIsamFile("A.DAT", "B.DAT", true);
  EXPECT_EQ(IsamStatus.Error, 10075);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(IsamFileExists("A.DAT"));

  CopyIsamFile("MISSING.DAT", "D.DAT", false);
  EXPECT_EQ(IsamStatus.Error, 9903);
  // The source is opened before the target is created, so a missing source leaves no empty target
  // behind.
  EXPECT_FALSE(IsamFileExists("D.DAT"));
  CopyIsamFile("A.DAT", "NODIR/D.DAT", false);
  EXPECT_EQ(IsamStatus.Error, 9900);
  // Here the source was already open when creating the target failed, and it has to be closed
  // again.
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace isam
