// The tapes of one benchmark run: N tapes made from a fixed seed, afresh
// each time one is needed, so that a million of them never lie in memory at
// once. Artists are shared by several tapes (a few by very many), titles
// are of varied length, and each side has 0 to 36 tracks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tapedb/tape_record.h"

namespace bench {

inline constexpr uint64_t DefaultSeed = 1991;

// A search text (upper-cased, as the search by artist makes it) that no
// artist's name holds: the search for it goes through the whole artist
// index and offers nothing.
inline constexpr std::string_view UnknownArtist = "LED ZEPPELIN";

class Workload {
 public:
  Workload(int32_t tape_count, uint64_t seed);

  int32_t TapeCount() const { return tape_count_; }
  uint64_t Seed() const { return seed_; }

  // Tape i (1 … N), the same on every call. Bytes after each text's length
  // are zero.
  void MakeTape(int32_t i, tapedb::TapeRecord& tape) const;
  // Key 1 (the upper-cased artist) of tape i, without making all of it.
  std::string ArtistKey(int32_t i) const;
  // The tape whose artist the q-th lookup (0 … N−1) asks for.
  int32_t LookupTarget(int32_t q) const;

 private:
  int32_t ArtistOf(int32_t i) const;
  std::string ArtistNameOf(int32_t i) const;

  int32_t tape_count_;
  uint64_t seed_;
  int32_t artist_count_;
};

}  // namespace bench
