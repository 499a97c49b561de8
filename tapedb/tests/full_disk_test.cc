// A disk that fills up, or can no longer be written, at any moment of a
// record operation or of the menu's rebuild, and stays so: every call from
// the kth on that needs new space (or that changes a file) fails. The files
// then hold the tapes confirmed before, every live tape has its three keys,
// the user hears of what failed, and once the fault is lifted the next
// start opens the database and the next change works.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/iofault.h"
#include "tapedb/tests/tape_fixture.h"

namespace tapedb::test {
namespace {

// A full leaf in every index: the next add splits all three.
constexpr int TapeCount = 62;
constexpr std::string_view UndoFailedLine = "Unable to undo the change: the next start rebuilds the database.";

TapeRecord Renamed() {
  TapeRecord t = NumberedTape(0);
  t.Artist.Set("Zed");
  t.SideATitle.Set("Zed A");
  return t;
}

bool RebuildAsTheMenuDoes() {
  CloseTapeDatabase();
  RebuildTapeDatabase("SONDRIX");
  return TryOpenTapeDatabase("SONDRIX");
}

struct Operation {
  const char* name;
  std::function<bool()> run;
};

const Operation Operations[] = {
    {"AddTape", [] { return AddTape(NumberedTape(TapeCount)); }},
    {"UpdateTape", [] { return UpdateTape(Renamed(), NumberedTape(0), 1); }},
    {"DeleteTape", [] { return DeleteTape(NumberedTape(0), 1); }},
    {"Rebuild", RebuildAsTheMenuDoes},
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

struct Fault {
  const char* name;
  int error;
  uint32_t room;  // bytes the full disk still took of the write it refused
};
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }
constexpr Fault Faults[] = {
    {"DiskFull", ENOSPC, 0}, {"DiskFullPartWay", ENOSPC, 4096}, {"ReadOnly", EROFS, 0}, {"Refused", EACCES, 0}};
constexpr size_t IndexRecLen = 3 * 3974;  // the three indexes' pages side by side

class FullDiskTest : public TapeDatabaseTest, public testing::WithParamInterface<std::tuple<Operation, Fault>> {
 protected:
  void SetUp() override {
    TapeDatabaseTest::SetUp();
    MakeDatabase(NumberedTapes(TapeCount));
    ASSERT_TRUE(CloseTapeDatabase());
    for (const std::string& name : dir_.List()) files_[name] = dir_.Read(name);
  }

  // The folder as made, the database open.
  void Restore() {
    for (const std::string& name : dir_.List()) std::filesystem::remove(name);
    for (const auto& [name, bytes] : files_) dir_.Write(name, bytes);
    ASSERT_TRUE(OpenTapeFiles("SONDRIX"));
  }

  // Runs the operation with the fault armed, then ends the run as the
  // program ends, on the same disk; the fault is lifted afterwards.
  struct Outcome {
    bool done = false;
    bool ended = false;
    TextLines lines;
  };
  Outcome RunWithFaultFrom(uint32_t k, const Fault& fault) {
    Outcome outcome;
    ForgetLines();
    platform::FailDiskFrom(k, fault.error, fault.room);
    outcome.ended = EndCodeOf([&] { outcome.done = std::get<0>(GetParam()).run(); }).has_value();
    outcome.lines = Lines();
    if (TapeFileblock != nullptr) CloseTapeDatabase();
    platform::LiftDiskFault();
    return outcome;
  }

  std::map<std::string, std::string> files_;
};

TEST_P(FullDiskTest, NoTapeIsLostOrHiddenAndTheUserIsTold) {
  const Fault& fault = std::get<1>(GetParam());
  Restore();
  const Tapes before = LiveTapesWithTheirKeys();
  const Outcome clean = RunWithFaultFrom(UINT32_MAX, fault);
  const uint32_t calls = platform::DiskCallsCounted();
  ASSERT_TRUE(clean.done && !clean.ended);
  ASSERT_TRUE(TryOpenTapeDatabase("SONDRIX"));
  const Tapes after = LiveTapesWithTheirKeys();
  ASSERT_TRUE(CloseTapeDatabase());
  // An operation that needs no new space must get through a full disk.
  for (uint32_t k = 1; k <= std::max(calls, 1u); ++k) {
    SCOPED_TRACE(testing::Message() << "from call " << k << " of " << calls);
    Restore();
    const Outcome o = RunWithFaultFrom(k, fault);
    // A false answer is the screens' to tell; an end tells it here.
    EXPECT_TRUE(!o.ended || !o.lines.empty());
    ForgetLines();
    ASSERT_TRUE(TryOpenTapeDatabase("SONDRIX")) << testing::PrintToString(Lines());
    // A short write leaves no part of an index page behind it.
    EXPECT_EQ(dir_.Read(IndexFile).size() % IndexRecLen, 0u) << dir_.Read(IndexFile).size();
    const Tapes now = LiveTapesWithTheirKeys();
    const bool undo_failed = std::find(o.lines.begin(), o.lines.end(), UndoFailedLine) != o.lines.end();
    if (undo_failed) {
      // Told that the change may stand: it stands whole or not at all.
      EXPECT_TRUE(now == before || now == after);
    } else {
      EXPECT_TRUE(now == (o.done ? after : before))
          << (o.done ? "done" : "not done") << (o.ended ? ", ended" : "") << ": " << now.size() << " tapes, "
          << testing::PrintToString(o.lines);
    }
    EXPECT_TRUE(AddTape(NumberedTape(100 + static_cast<int>(k % 100)))) << isam::IsamStatus.Error;
    ASSERT_TRUE(CloseTapeDatabase());
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, FullDiskTest,
                         testing::Combine(testing::ValuesIn(Operations), testing::ValuesIn(Faults)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace tapedb::test
