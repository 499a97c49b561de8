// The tape database killed (SIGKILL) at each file-changing call while it
// is first created, adds, updates, deletes and rebuilds, and part way
// through each write; then started again as the program starts
// (OpenTapeDatabase). Each start must reach the menu, with every tape the
// work had confirmed there byte for byte, the step under way either done
// or not, no tape deleted coming back, no tape half written, and each index
// holding one entry per tape.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tapedb/tests/tape_fixture.h"
#include "tests/support/crash_sweep.h"
#include "tests/support/terminal.h"

namespace tapedb::test {
namespace {

using Tapes = std::multiset<std::string>;  // the live tapes, as stored

// Every text of the tape differs from tape to tape, so that a record half
// one tape and half another is never taken for either.
TapeRecord Tape(std::string_view artist) {
  TapeRecord tape = TapeOf(artist, std::string(artist) + " side A", std::string(artist) + " side B");
  for (int i = 0; i < 36; ++i) {
    tape.SideATracks[i].Set(std::string(artist) + " a" + std::to_string(i + 1));
    tape.SideBTracks[i].Set(std::string(artist) + " b" + std::to_string(i + 1));
  }
  return tape;
}

const std::vector<TapeRecord>& SixTapes() {
  static const std::vector<TapeRecord> tapes = [] {
    std::vector<TapeRecord> t;
    for (const char* artist : {"Abba", "Blondie", "Cream", "Devo", "Eagles", "Faust"}) {
      t.push_back(Tape(artist));
    }
    return t;
  }();
  return tapes;
}
const TapeRecord& Nth(int n) { return SixTapes()[static_cast<size_t>(n - 1)]; }

// Changes reach from the front of the record to its back, so that a write
// cut anywhere in between leaves a record that is neither the old tape nor
// the new one.
TapeRecord WithArtist(TapeRecord tape, std::string_view artist) {
  tape.Artist.Set(artist);
  tape.SideBTracks[35].Set(std::string(artist) + " b36");
  return tape;
}
TapeRecord WithTracks(TapeRecord tape, std::string_view first, std::string_view last) {
  tape.SideATracks[0].Set(first);
  tape.SideBTracks[35].Set(last);
  return tape;
}
TapeRecord WithTitles(TapeRecord tape, std::string_view a, std::string_view b) {
  tape = WithArtist(tape, "Faust Again");
  tape.SideATitle.Set(a);
  tape.SideBTitle.Set(b);
  return tape;
}

// One step of the work: what it does, and what it does to the live tapes.
struct Step {
  std::function<bool()> run;
  std::function<void(Tapes&)> effect = [](Tapes&) {};
};

Step Open() {
  return {[] { return OpenTapeFiles("SONDRIX"); }};
}
Step Close() {
  return {[] { return CloseTapeDatabase(); }};
}
Step Add(const TapeRecord& tape) {
  return {[tape] { return AddTape(tape); }, [tape](Tapes& s) { s.insert(BytesOf(tape)); }};
}
Step Update(int n, const TapeRecord& to) {
  return {[n, to] { return UpdateTape(to, Nth(n), n); },
          [n, to](Tapes& s) {
            s.erase(s.find(BytesOf(Nth(n))));
            s.insert(BytesOf(to));
          }};
}
Step Delete(int n) {
  return {[n] { return DeleteTape(Nth(n), n); }, [n](Tapes& s) { s.erase(s.find(BytesOf(Nth(n)))); }};
}
Step Rebuild() {
  return {[] {
    RebuildTapeDatabase("SONDRIX");
    return true;
  }};
}
Step FirstStart() {
  return {[] {
    OpenTapeDatabase("SONDRIX");
    return true;
  }};
}

struct Phase {
  const char* name;
  std::vector<int> made;     // the tapes the database holds at the start
  std::vector<int> deleted;  // of those, deleted again (their slots reusable)
  std::vector<Step> steps;
};

const Phase Phases[] = {
    {"FirstCreation", {}, {}, {FirstStart(), Add(Tape("Genesis")), Close()}},
    {"AddingIntoDeletedSlotsAndAtTheEnd",
     {1, 2, 3, 4, 5, 6},
     {3, 5},
     {Open(), Add(Tape("Genesis")), Add(Tape("Heart")), Add(Tape("Iggy")), Close()}},
    {"Updating",
     {1, 2, 3, 4, 5, 6},
     {},
     {Open(), Update(2, WithArtist(Nth(2), "Blondie Live")),
      Update(4, WithTracks(Nth(4), "Mongoloid", "Whip It (extended)")),
      Update(6, WithTitles(Nth(6), "Faust IV", "Krautrock")), Close()}},
    {"Deleting", {1, 2, 3, 4, 5, 6}, {}, {Open(), Delete(2), Delete(5), Close()}},
    {"Rebuilding", {1, 2, 3, 4, 5, 6}, {3}, {Rebuild(), Open(), Close()}},
};

void PrintTo(const Phase& phase, std::ostream* os) { *os << phase.name; }

// The tapes after each step: [0] before the first, [i] after step i.
std::vector<Tapes> StatesOf(const Phase& phase) {
  Tapes tapes;
  for (int n : phase.made) tapes.insert(BytesOf(Nth(n)));
  for (int n : phase.deleted) tapes.erase(tapes.find(BytesOf(Nth(n))));
  std::vector<Tapes> states{tapes};
  for (const Step& step : phase.steps) {
    step.effect(tapes);
    states.push_back(tapes);
  }
  return states;
}

std::string Describe(const Tapes& tapes) {
  std::string text = std::to_string(tapes.size()) + " tapes:";
  for (const std::string& bytes : tapes) {
    TapeRecord tape;
    std::memcpy(&tape, bytes.data(), sizeof tape);
    text += " '" + std::string(tape.Artist.View()) + "'";
  }
  return text;
}

class CrashTest : public TapeDatabaseTest, public ::testing::WithParamInterface<Phase> {
 protected:
  void SetUp() override {
    TapeDatabaseTest::SetUp();
    const Phase& phase = GetParam();
    if (phase.made.empty()) return;
    std::vector<TapeRecord> tapes;
    for (int n : phase.made) tapes.push_back(Nth(n));
    MakeDatabase(tapes);
    for (int n : phase.deleted) ASSERT_TRUE(DeleteTape(Nth(n), n));
    ASSERT_TRUE(CloseTapeDatabase());
    start_ = Files();
  }

  // Every file of the folder by name.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir_.List()) files[name] = dir_.Read(name);
    return files;
  }

  // These files in the folder, and nothing else; by default those the
  // phase starts with.
  void Restore(const std::map<std::string, std::string>& files) {
    for (const std::string& name : dir_.List()) std::filesystem::remove(dir_.File(name));
    for (const auto& [name, bytes] : files) dir_.Write(name, bytes);
  }
  void Restore() { Restore(start_); }

  // The phase's steps, each reported once confirmed.
  static void Work() {
    uint32_t done = 0;
    for (const Step& step : GetParam().steps) {
      if (!step.run()) throw std::runtime_error("a step of the work failed");
      testsupport::Mark(++done);
    }
  }

  // The next start, in a process of its own: it must reach the menu (that
  // is, OpenTapeDatabase returns) and close the database properly.
  static testsupport::Run NextStart() {
    return testsupport::RunInChild([] {
      OpenTapeDatabase("SONDRIX");
      testsupport::Mark(1);
      if (!CloseTapeDatabase()) throw std::runtime_error("close failed");
    });
  }

  // What the database holds after the next start: only the data and index
  // files, the record journal and the lock file (beside the program, when it ran),
  // properly closed; each index one entry per live tape and key.
  void ExpectSoundHolding(const std::vector<const Tapes*>& allowed) {
    std::vector<std::string> files = dir_.List();
    std::erase(files, "sondrix");
    EXPECT_EQ(files, (std::vector<std::string>{std::string(DataFile), std::string(IndexFile), std::string(JournalFile),
                                               std::string(LockFile)}));
    ASSERT_TRUE(OpenTapeFiles("SONDRIX")) << "not closed properly: " << isam::IsamStatus.Error;
    const Tapes live = LiveTapesWithTheirKeys();
    EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const Tapes* s) { return *s == live; }))
        << Describe(live) << "; expected " << Describe(*allowed.front());
    EXPECT_EQ(isam::UsedRecCount(TapeFileblock), static_cast<int32_t>(live.size()));
    ASSERT_TRUE(CloseTapeDatabase());
  }

  std::map<std::string, std::string> start_;
};

TEST_P(CrashTest, EveryConfirmedTapeSurvivesAKillAtAnyMoment) {
  const Phase& phase = GetParam();
  const std::vector<Tapes> states = StatesOf(phase);
  Restore();
  const auto kills = testsupport::KillPoints(testsupport::ChangingCallsOf(Work));
  ASSERT_FALSE(kills.empty());
  for (const testsupport::Kill& kill : kills) {
    SCOPED_TRACE(::testing::PrintToString(kill));
    Restore();
    const testsupport::Run run = testsupport::RunKilledAt(kill, Work);
    ASSERT_TRUE(run.killed) << "the work ended before the kill";
    const size_t confirmed = run.marks.size();
    const testsupport::Run start = NextStart();
    ASSERT_TRUE(start.finished && start.marks.size() == 1) << "the next start did not reach the menu";
    std::vector<const Tapes*> allowed{&states[confirmed]};
    if (confirmed + 1 < states.size()) allowed.push_back(&states[confirmed + 1]);
    ExpectSoundHolding(allowed);
    if (HasFatalFailure()) return;
  }
  // And after the last call, with every step confirmed.
  Restore();
  ASSERT_TRUE(testsupport::RunInChild(Work).finished);
  ASSERT_TRUE(NextStart().finished);
  ExpectSoundHolding({&states.back()});
}

// The program itself, started after a kill in the middle of the first
// write into the data file (or, while the files are made, at the rename
// that gives the new data file its name): it reaches its menu, and quits
// leaving the database sound.
TEST_P(CrashTest, TheProgramReachesItsMenuAfterAKill) {
  const std::vector<Tapes> states = StatesOf(GetParam());
  Restore();
  const auto kills = testsupport::KillPoints(testsupport::ChangingCallsOf(Work));
  const auto shown = std::find_if(kills.begin(), kills.end(), [](const testsupport::Kill& k) {
    const bool torn = k.what.op == platform::IoOp::Write && k.what.name == DataFile && k.bytes_through > 1 &&
                      k.bytes_through + 1 < k.what.bytes;
    return torn || (k.what.op == platform::IoOp::Rename && k.what.name == "SONDRIX.NEW");
  });
  ASSERT_NE(shown, kills.end());
  SCOPED_TRACE(::testing::PrintToString(*shown));
  Restore();
  const testsupport::Run run = testsupport::RunKilledAt(*shown, Work);
  ASSERT_TRUE(run.killed);
  testsupport::Terminal t = testsupport::StartSondrix(dir_);
  ASSERT_TRUE(t.Appears("Press any key to continue."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char(' ');
  ASSERT_TRUE(t.Appears("Quit program", std::chrono::seconds(20)));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char('Q');
  const auto code = t.WaitExit(std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << t.Dump();
  EXPECT_EQ(*code, 0);
  ExpectSoundHolding({&states[run.marks.size()], &states[run.marks.size() + 1]});
}

// The start after a kill repairs the database; killed itself at any moment
// of that, the start after it repairs again, to the same result. The first
// kill cuts the first record write of the work in the middle: an append to
// a database never closed yet, and a write into a deleted tape's slot.
class RepairCrashTest : public CrashTest {};

TEST_P(RepairCrashTest, ARepairKilledAtAnyMomentIsDoneAgainByTheStartAfter) {
  const std::vector<Tapes> states = StatesOf(GetParam());
  Restore();
  const auto kills = testsupport::KillPoints(testsupport::ChangingCallsOf(Work));
  const auto torn = std::find_if(kills.begin(), kills.end(), [](const testsupport::Kill& k) {
    return k.what.name == DataFile && k.what.bytes == TapeRecLen && k.bytes_through > 1 &&
           k.bytes_through < k.what.bytes - 1;
  });
  ASSERT_NE(torn, kills.end());
  Restore();
  const testsupport::Run first = testsupport::RunKilledAt(*torn, Work);
  ASSERT_TRUE(first.killed);
  const std::vector<const Tapes*> allowed{&states[first.marks.size()], &states[first.marks.size() + 1]};
  const std::map<std::string, std::string> left = Files();
  const auto repair = [] {
    OpenTapeDatabase("SONDRIX");
    if (!CloseTapeDatabase()) throw std::runtime_error("close failed");
  };
  for (const testsupport::Kill& kill : testsupport::KillPoints(testsupport::ChangingCallsOf(repair))) {
    SCOPED_TRACE(::testing::PrintToString(kill));
    Restore(left);
    ASSERT_TRUE(testsupport::RunKilledAt(kill, repair).killed);
    const testsupport::Run start = NextStart();
    ASSERT_TRUE(start.finished && start.marks.size() == 1) << "the next start did not reach the menu";
    ExpectSoundHolding(allowed);
    if (HasFatalFailure()) return;
  }
}

std::string NameOf(const ::testing::TestParamInfo<Phase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Phases, CrashTest, ::testing::ValuesIn(Phases), NameOf);
INSTANTIATE_TEST_SUITE_P(Phases, RepairCrashTest, ::testing::Values(Phases[0], Phases[1]), NameOf);

}  // namespace
}  // namespace tapedb::test
