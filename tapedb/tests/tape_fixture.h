// Shared ground for the tape database tests: each test runs in its own
// empty folder with the tape Fileblock closed, the end of the program turned
// into a ProgramEnded exception and pauses that do not wait. Database
// contents are read back through the files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "isam/file_format.h"
#include "tapedb/tape_record.h"
#include "tapedb/tapedb.h"
#include "tests/support/scratch.h"

namespace tapedb::test {

inline constexpr std::string_view DataFile = "SONDRIX.DAT";
inline constexpr std::string_view IndexFile = "SONDRIX.IX";
inline constexpr std::string_view SaveFile = "SONDRIX.SAV";
inline constexpr std::string_view JournalFile = "SONDRIX.JNL";
inline constexpr std::string_view LockFile = "SONDRIX.LCK";

// The index file: one index record of three 3974-byte sections (one per
// index) for the headers, then one per page number.
inline constexpr int32_t IndexPageLen = 3974;
inline constexpr int32_t IndexRecLen = TapeKeyCount * IndexPageLen;
// The index whose section holds a position of the index file.
inline int IndexAt(int64_t position) { return static_cast<int>(position % IndexRecLen / IndexPageLen) + 1; }
// The little-endian 32-bit value at an offset of a file's bytes.
using isam::Int32At;

using TextLines = std::vector<std::string>;

struct ProgramEnded {
  int exit_code;
};

// Keeps the layer's lines and turns its end into a ProgramEnded exception.
class RecordingReporter final : public Reporter {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  void ClearWindow() override {}
  void NormalCursor() override {}
  void EndProgram(int exit_code) override { throw ProgramEnded{exit_code}; }

  TextLines lines;
};

// What a database holds: its live records by number (all 2439 bytes) and
// the entries of each index in key order.
struct DatabaseContents {
  using Entry = std::pair<std::string, int32_t>;
  std::map<int32_t, std::string> records;
  std::array<std::vector<Entry>, TapeKeyCount + 1> indexes;  // [0] unused
  bool operator==(const DatabaseContents&) const = default;
};
void PrintTo(const DatabaseContents& contents, std::ostream* os);

// A blank tape with these texts and a first track on each side.
TapeRecord TapeOf(std::string_view artist, std::string_view side_a = "Side A", std::string_view side_b = "Side B");
std::string BytesOf(const TapeRecord& tape);
// Tape i of a run: "Artist 07", "Title A 07", "Title B 07", in key order.
TapeRecord NumberedTape(int i);
// Tapes 0 … count − 1.
std::vector<TapeRecord> NumberedTapes(int count);
// The tape stored as record rec_num in TapeFileblock.
TapeRecord StoredTape(int32_t rec_num);

class TapeDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The exit code when `action` ended the program; nullopt when it returned.
  static std::optional<int> EndCodeOf(const std::function<void()>& action);
  // The lines of plain text written since the test began (or since the last
  // ForgetLines).
  TextLines Lines() const;
  void ForgetLines();

  // A new SONDRIX database holding these tapes as records 1, 2, ..., open.
  void MakeDatabase(const std::vector<TapeRecord>& tapes);
  // Closes the open database, reads it back through its files and opens it
  // again; the index positions are lost.
  DatabaseContents Contents();
  // The live tapes of the open database, as stored; checks on the way that
  // each index holds exactly one entry per live tape and non-empty key.
  using Tapes = std::multiset<std::string>;
  Tapes LiveTapesWithTheirKeys();
  // The entries of index k of the open database, walked from the start.
  static std::vector<DatabaseContents::Entry> IndexEntries(int k);

  testsupport::ScratchDir dir_;
  RecordingReporter reporter_;

 private:
  std::string previous_dir_;
  Reporter* previous_reporter_ = nullptr;
  size_t lines_mark_ = 0;
};

}  // namespace tapedb::test
