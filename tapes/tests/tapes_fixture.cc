#include "tapes/tests/tapes_fixture.h"

#include <filesystem>
#include <ostream>
#include <sstream>

#include "isam/isam.h"
#include "platform/pause.h"
#include "tapedb/tapedb.h"
#include "tapes/tapes.h"

namespace tapes::test {
namespace {

void NoWait(std::chrono::microseconds) {}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ToolRun& run) {
  return os << "exit " << run.code << "\nout:\n" << run.out << "err:\n" << run.err;
}

tapedb::TapeRecord TapeOf(std::string_view artist, std::string_view side_a, std::string_view side_b) {
  tapedb::TapeRecord tape{};
  tape.NoiseReduction.Set(tapedb::NewTapeNoiseReduction);
  tape.Bias.Set(tapedb::NewTapeBias);
  tape.Artist.Set(artist);
  tape.SideATitle.Set(side_a);
  tape.SideBTitle.Set(side_b);
  return tape;
}

void TapesTest::SetUp() {
  previous_dir_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  platform::SetPauseSleeper(NoWait);
}

void TapesTest::TearDown() {
  if (!damaged_ && !HasFailure()) {
    for (const std::string& entry : dir_.List()) {
      if (!entry.ends_with(".DAT")) continue;
      const std::string name = entry.substr(0, entry.size() - 4);
      const ToolRun check = Tool({"check", name});
      EXPECT_EQ(check.code, 0) << name << " left unsound:\n" << check.out << check.err;
    }
  }
  platform::SetPauseSleeper(nullptr);
  std::filesystem::current_path(previous_dir_);
}

ToolRun TapesTest::Tool(std::vector<std::string> args) {
  args.insert(args.begin(), "sondrix-tapes");
  std::ostringstream out, err;
  const int code = RunTapes(args, out, err);
  return {code, out.str(), err.str()};
}

void TapesTest::MakeDatabase(const std::vector<tapedb::TapeRecord>& tapes, const std::string& name) {
  ReserveTapeCache();
  ASSERT_TRUE(tapedb::CreateTapeFiles(name)) << isam::IsamStatus.Error;
  for (const tapedb::TapeRecord& tape : tapes) ASSERT_TRUE(tapedb::AddTape(tape)) << isam::IsamStatus.Error;
  ASSERT_TRUE(tapedb::CloseTapeDatabase()) << isam::IsamStatus.Error;
}

std::string TapesTest::Files(const std::string& name) const {
  return dir_.Read(name + ".DAT") + "|" + dir_.Read(name + ".IX");
}

}  // namespace tapes::test
