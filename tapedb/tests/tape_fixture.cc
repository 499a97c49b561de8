#include "tapedb/tests/tape_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "platform/iofault.h"
#include "platform/pause.h"
#include "tapedb/tape_hold.h"

namespace tapedb::test {
namespace {

void NoWait(std::chrono::microseconds) {}

}  // namespace

// Short enough to read in a failure: large contents show counts and ends.
void PrintTo(const DatabaseContents& contents, std::ostream* os) {
  constexpr size_t Shown = 6;
  *os << contents.records.size() << " records:";
  for (const auto& [n, bytes] : contents.records) *os << " " << n;
  for (int k = 1; k <= TapeKeyCount; ++k) {
    const auto& entries = contents.indexes[k];
    *os << "; index " << k << " (" << entries.size() << "):";
    for (size_t i = 0; i < entries.size(); ++i) {
      // With 20 entries, 0 to 5 are printed, then i jumps to 14 and 14 to 19 follow. Up to 12
      // entries are printed whole.
      if (i == Shown && entries.size() > 2 * Shown) {
        *os << " ...";
        i = entries.size() - Shown;
      }
      *os << " '" << entries[i].first << "'=" << entries[i].second;
    }
  }
}

TapeRecord TapeOf(std::string_view artist, std::string_view side_a, std::string_view side_b) {
  TapeRecord tape;
  MakeBlankTape(tape);
  tape.Artist.Set(artist);
  tape.SideATitle.Set(side_a);
  tape.SideBTitle.Set(side_b);
  tape.SideATracks[0].Set(std::string(artist).substr(0, 20) + " a1");
  tape.SideBTracks[0].Set(std::string(artist).substr(0, 20) + " b1");
  return tape;
}

TapeRecord NumberedTape(int i) {
  const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
  return TapeOf("Artist " + n, "Title A " + n, "Title B " + n);
}

std::vector<TapeRecord> NumberedTapes(int count) {
  std::vector<TapeRecord> tapes;
  for (int i = 0; i < count; ++i) tapes.push_back(NumberedTape(i));
  return tapes;
}

std::string BytesOf(const TapeRecord& tape) { return std::string(reinterpret_cast<const char*>(&tape), sizeof tape); }

TapeRecord StoredTape(int32_t rec_num) {
  TapeRecord tape{};
  isam::GetRec(TapeFileblock, rec_num, &tape);
  EXPECT_TRUE(isam::IsamStatus.Ok) << "GetRec " << rec_num << ": " << isam::IsamStatus.Error;
  return tape;
}

void TapeDatabaseTest::SetUpTestSuite() {
  // SetUpTestSuite runs once per suite; the static lets the cache be set up once per process.
  static const bool cache_ready = [] {
    InitTapeCache();
    return true;
  }();
  (void)cache_ready;
}

void TapeDatabaseTest::SetUp() {
  previous_dir_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  previous_reporter_ = SetReporter(&reporter_);
  platform::SetPauseSleeper(NoWait);
  ForgetLines();
}

void TapeDatabaseTest::TearDown() {
  platform::RecordIo(false);
  if (TapeFileblock != nullptr) isam::CloseFileblock(TapeFileblock);
  isam::CloseAllFileblocks();
  ReleaseTapeFiles();  // the end of a run: the next test is another program
  SetReporter(previous_reporter_);
  platform::SetPauseSleeper(nullptr);
  std::filesystem::current_path(previous_dir_);
}

std::optional<int> TapeDatabaseTest::EndCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnded& ended) {
    return ended.exit_code;
  }
  return std::nullopt;
}

TextLines TapeDatabaseTest::Lines() const {
  const auto& all = reporter_.lines;
  return {all.begin() + static_cast<std::ptrdiff_t>(lines_mark_), all.end()};
}

void TapeDatabaseTest::ForgetLines() { lines_mark_ = reporter_.lines.size(); }

// A make replaces no file: a database made before in this folder goes first.
void TapeDatabaseTest::MakeDatabase(const std::vector<TapeRecord>& tapes) {
  if (TapeFileblock != nullptr) isam::CloseFileblock(TapeFileblock);
  for (std::string_view file : {DataFile, IndexFile, std::string_view("SONDRIX.JNL")}) {
    std::filesystem::remove(dir_.File(std::string(file)));
  }
  ASSERT_TRUE(CreateTapeFiles("SONDRIX")) << isam::IsamStatus.Error;
  for (const TapeRecord& tape : tapes) ASSERT_TRUE(AddTape(tape)) << isam::IsamStatus.Error;
}

DatabaseContents TapeDatabaseTest::Contents() {
  DatabaseContents contents;
  EXPECT_TRUE(CloseTapeDatabase()) << isam::IsamStatus.Error;
  const std::string data = dir_.Read(DataFile);
  const int32_t num_rec = Int32At(data, isam::kNumRecAt);
  for (int32_t n = 1; n <= num_rec; ++n) {
    const std::string slot = data.substr(static_cast<size_t>(n) * TapeRecLen, TapeRecLen);
    if (slot.size() == TapeRecLen && Int32At(slot, 0) == 0) contents.records[n] = slot;
  }
  EXPECT_TRUE(OpenTapeFiles("SONDRIX")) << isam::IsamStatus.Error;
  for (int k = 1; k <= TapeKeyCount; ++k) contents.indexes[k] = IndexEntries(k);
  return contents;
}

TapeDatabaseTest::Tapes TapeDatabaseTest::LiveTapesWithTheirKeys() {
  const DatabaseContents contents = Contents();
  Tapes live;
  std::array<std::vector<DatabaseContents::Entry>, TapeKeyCount + 1> keys;
  for (const auto& [n, bytes] : contents.records) {
    live.insert(bytes);
    TapeRecord tape;
    std::memcpy(&tape, bytes.data(), sizeof tape);
    for (int k = 1; k <= TapeKeyCount; ++k) {
      if (!TapeKey(tape, k).empty()) keys[k].emplace_back(TapeKey(tape, k), n);
    }
  }
  for (int k = 1; k <= TapeKeyCount; ++k) {
    std::sort(keys[k].begin(), keys[k].end());
    EXPECT_EQ(contents.indexes[k], keys[k]) << "index " << k;
  }
  return live;
}

std::vector<DatabaseContents::Entry> TapeDatabaseTest::IndexEntries(int k) {
  std::vector<DatabaseContents::Entry> entries;
  isam::ClearKey(TapeFileblock, k);
  for (;;) {
    int32_t rec_num = 0;
    std::string key;
    isam::NextKey(TapeFileblock, k, rec_num, key);
    if (!isam::IsamStatus.Ok) break;
    entries.emplace_back(key, rec_num);
  }
  // 10250 means no larger key, the normal end; another code means the walk broke off.
  EXPECT_EQ(isam::IsamStatus.Error, 10250) << "walking index " << k;
  return entries;
}

}  // namespace tapedb::test
