// Every single failure of the files under a record operation, one at a
// time: the operation either succeeds or leaves the database as it was.
#include <cerrno>
#include <functional>
#include <set>

#include "platform/iofault.h"
#include "tapedb/tests/tape_fixture.h"

namespace tapedb::test {
namespace {

using platform::IoOp;

constexpr int TapeCount = 70;  // enough for two levels in every index

const TapeRecord& Renamed() {
  static const TapeRecord tape = [] {
    TapeRecord t = NumberedTape(0);
    t.Artist.Set("Zed");
    t.SideATitle.Set("Zed A");
    t.SideBTitle.Set("Zed B");
    return t;
  }();
  return tape;
}

struct Operation {
  const char* name;
  std::function<bool()> run;
};

const Operation Operations[] = {
    {"AddTape", [] { return AddTape(TapeOf("Artist 33x", "Title A 33x", "Title B 33x")); }},
    {"UpdateTape", [] { return UpdateTape(Renamed(), NumberedTape(0), 1); }},
    {"DeleteTape", [] { return DeleteTape(NumberedTape(0), 1); }},
};

class IoFaultTest : public TapeDatabaseTest {
 protected:
  void SetUp() override {
    TapeDatabaseTest::SetUp();
    MakeDatabase(NumberedTapes(TapeCount));
    ASSERT_TRUE(CloseTapeDatabase());
    data_ = dir_.Read(DataFile);
    index_ = dir_.Read(IndexFile);
  }

  // The database as made, open, nothing cached.
  void Restore() {
    dir_.Write(DataFile, data_);
    dir_.Write(IndexFile, index_);
    ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
  }

  // Runs the operation with the I/O record on; the events it caused stay.
  bool RunRecorded(const Operation& op, const std::function<void()>& arm) {
    platform::RecordIo(true);
    arm();
    bool done = false;
    const std::optional<int> ended = EndCodeOf([&] { done = op.run(); });
    EXPECT_EQ(ended, std::nullopt) << "an undo ended the program";
    return done;
  }

  std::string data_, index_;
};

TEST_F(IoFaultTest, AFailureAnywhereLeavesTheDatabaseAsItWasOrDone) {
  for (const Operation& op : Operations) {
    SCOPED_TRACE(op.name);
    Restore();
    const DatabaseContents before = Contents();
    ASSERT_TRUE(RunRecorded(op, [] {}));
    platform::RecordIo(false);
    const DatabaseContents after = Contents();
    ASSERT_NE(after, before);
    ASSERT_TRUE(CloseTapeDatabase());

    std::set<int> failing_index_reads;  // the index whose page read failed
    for (std::string_view file : {DataFile, IndexFile, JournalFile}) {
      for (IoOp kind : {IoOp::Create, IoOp::Read, IoOp::Write, IoOp::Seek}) {
        Restore();
        RunRecorded(op, [] {});
        const std::vector<platform::IoEvent> clean = platform::IoEvents(file);
        platform::RecordIo(false);
        ASSERT_TRUE(CloseTapeDatabase());
        std::vector<platform::IoEvent> of_kind;
        for (const platform::IoEvent& e : clean)
          if (e.op == kind) of_kind.push_back(e);
        for (uint32_t n = 1; n <= of_kind.size(); ++n) {
          SCOPED_TRACE(testing::Message() << file << " op " << static_cast<int>(kind) << " #" << n);
          Restore();
          const bool done = RunRecorded(op, [&] { platform::FailIo(file, kind, n, EIO); });
          platform::RecordIo(false);
          EXPECT_EQ(Contents(), done ? after : before);
          ASSERT_TRUE(CloseTapeDatabase());
          if (!done && file == IndexFile && kind == IoOp::Read)
            failing_index_reads.insert(IndexAt(of_kind[n - 1].position));
        }
      }
    }
    EXPECT_EQ(failing_index_reads, (std::set<int>{1, 2, 3}));
  }
}

}  // namespace
}  // namespace tapedb::test
