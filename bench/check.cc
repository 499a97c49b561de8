#include "bench/check.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bench/sides.h"
#include "tapedb/tapedb.h"

namespace bench {
namespace {

// FNV-1a, never 0, so that 0 can stand for an empty key.
uint64_t HashOf(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  return h == 0 ? 1 : h;
}

constexpr std::string_view StageName(Stage stage) {
  return stage == Stage::Updated ? "after the update" : "after a rebuild";
}

bool InStage(int32_t tape, Stage stage) { return stage == Stage::Updated || !DeletedTape(tape); }

}  // namespace

Contents::Contents(const Workload& workload) : workload_(workload) {
  const int32_t n = workload.TapeCount();
  tapedb::TapeRecord tape;
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::pair<std::string, int32_t>> keys;
    keys.reserve(static_cast<size_t>(n));
    std::vector<uint64_t>& hashes = key_hash_[static_cast<size_t>(k - 1)];
    hashes.assign(static_cast<size_t>(n) + 1, 0);
    for (int32_t i = 1; i <= n; ++i) {
      std::string key;
      if (k == tapedb::ArtistKey) {
        key = workload.ArtistKey(i);
      } else {
        workload.MakeTape(i, tape);
        key = tapedb::TapeKey(tape, k);
      }
      if (key.empty()) continue;
      hashes[static_cast<size_t>(i)] = HashOf(key);
      keys.emplace_back(std::move(key), i);
    }
    // std::string compares as unsigned bytes, as the engine and SQLite's
    // BINARY collation do.
    std::ranges::sort(keys);
    std::vector<int32_t>& order = order_[static_cast<size_t>(k - 1)];
    order.reserve(keys.size());
    for (const auto& entry : keys) order.push_back(entry.second);
  }
}

std::vector<int32_t> Contents::Tapes(Stage stage) const {
  std::vector<int32_t> tapes;
  for (int32_t i = 1; i <= workload_.TapeCount(); ++i) {
    if (InStage(i, stage)) tapes.push_back(i);
  }
  return tapes;
}

// The delete step removes the even tapes, so a packed rebuild puts tape i
// (odd) at (i + 1) / 2.
int32_t Contents::RecNumOf(int32_t tape, Stage stage, Numbering numbering) const {
  static_assert(DeletedTape(2) && !DeletedTape(1) && !DeletedTape(3));
  if (stage == Stage::Updated || numbering == Numbering::Kept) return tape;
  return (tape + 1) / 2;
}

void Contents::StoredTape(int32_t tape, tapedb::TapeRecord& record) const {
  workload_.MakeTape(tape, record);
  ChangeForUpdate(record);
}

std::vector<int32_t> Contents::IndexOrder(int key, Stage stage) const {
  std::vector<int32_t> order;
  for (int32_t tape : order_[static_cast<size_t>(key - 1)]) {
    if (InStage(tape, stage)) order.push_back(tape);
  }
  return order;
}

bool Contents::KeyMatches(int key, int32_t tape, std::string_view text) const {
  return !text.empty() && key_hash_[static_cast<size_t>(key - 1)][static_cast<size_t>(tape)] == HashOf(text);
}

void RecordMismatch(std::string_view side, int32_t tape, Stage stage) {
  Abandon(side, "tape " + std::to_string(tape) + " is not stored as it should be " + std::string(StageName(stage)));
}

void CountMismatch(std::string_view side, Stage stage) {
  Abandon(side, "holds the wrong number of tapes " + std::string(StageName(stage)));
}

IndexCheck::IndexCheck(std::string_view side, const Contents& contents, int key, Stage stage, Numbering numbering)
    : side_(side),
      contents_(contents),
      key_(key),
      stage_(stage),
      numbering_(numbering),
      order_(contents.IndexOrder(key, stage)) {}

void IndexCheck::Entry(std::string_view key_text, int32_t rec_num) {
  if (at_ == order_.size()) Mismatch("holds more entries than tapes");
  const int32_t tape = order_[at_++];
  if (rec_num != contents_.RecNumOf(tape, stage_, numbering_) || !contents_.KeyMatches(key_, tape, key_text)) {
    Mismatch("entry " + std::to_string(at_) + " is not tape " + std::to_string(tape) + "'s");
  }
}

void IndexCheck::End() {
  if (at_ != order_.size()) Mismatch("lacks entries");
}

void IndexCheck::Mismatch(std::string_view why) const {
  Abandon(side_, "index " + std::to_string(key_) + " " + std::string(StageName(stage_)) + ": " + std::string(why));
}

}  // namespace bench
