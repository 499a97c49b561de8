// What every side must hold after the update step and after each rebuild,
// checked record by record and index by index: a count that only looks at
// a header would let a rebuild that lost its index pass.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "bench/workload.h"
#include "tapedb/tape_record.h"

namespace bench {

// The moments the contents are checked: every tape updated, or the tapes
// left after the delete step, rebuilt.
enum class Stage { Updated, Rebuilt };

// Record numbers at a stage. A side that packs at its rebuild (the engine,
// the floor) numbers the tapes left densely in their old order; SQLite keeps
// its row ids.
enum class Numbering { Packed, Kept };

class Contents {
 public:
  explicit Contents(const Workload& workload);

  // The tapes in the database at that stage, in record order.
  std::vector<int32_t> Tapes(Stage stage) const;
  int32_t RecNumOf(int32_t tape, Stage stage, Numbering numbering) const;
  // Tape i as it must be stored after the update step.
  void StoredTape(int32_t tape, tapedb::TapeRecord& record) const;

  // Index k's (1 … 3) entries at that stage in order: tapes with a
  // non-empty key, by key byte for byte, equal keys by tape number.
  std::vector<int32_t> IndexOrder(int key, Stage stage) const;
  bool KeyMatches(int key, int32_t tape, std::string_view text) const;

 private:
  const Workload& workload_;
  std::array<std::vector<int32_t>, 3> order_;
  std::array<std::vector<uint64_t>, 3> key_hash_;  // by tape; 0: empty key
};

// Checks one side's records: read(rec_num, record) copies a record out, or
// returns false when there is none. Abandons the run at the first mismatch.
template <class Read>
void CheckRecords(std::string_view side, const Contents& contents, Stage stage, Numbering numbering, Read read);

// Feeds one index's entries in order and abandons the run at the first that
// is not the one expected, or when entries are missing or left over.
class IndexCheck {
 public:
  IndexCheck(std::string_view side, const Contents& contents, int key, Stage stage, Numbering numbering);
  void Entry(std::string_view key_text, int32_t rec_num);
  void End();

 private:
  [[noreturn]] void Mismatch(std::string_view why) const;

  std::string_view side_;
  const Contents& contents_;
  int key_;
  Stage stage_;
  Numbering numbering_;
  std::vector<int32_t> order_;
  size_t at_ = 0;
};

// Stops the benchmark: a side failed or found something it should not.
[[noreturn]] void Abandon(std::string_view side, std::string_view why);
[[noreturn]] void RecordMismatch(std::string_view side, int32_t tape, Stage stage);
[[noreturn]] void CountMismatch(std::string_view side, Stage stage);

template <class Read>
void CheckRecords(std::string_view side, const Contents& contents, Stage stage, Numbering numbering, Read read) {
  tapedb::TapeRecord want;
  tapedb::TapeRecord got;
  for (int32_t tape : contents.Tapes(stage)) {
    contents.StoredTape(tape, want);
    if (!read(contents.RecNumOf(tape, stage, numbering), got) ||
        std::memcmp(&want, &got, tapedb::TapeRecordLength) != 0) {
      RecordMismatch(side, tape, stage);
    }
  }
}

}  // namespace bench
