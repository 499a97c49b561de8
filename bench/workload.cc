#include "bench/workload.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "tapedb/tapedb.h"

namespace bench {
namespace {

// SplitMix64: small, fast, and good enough to spread test data.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  template <class List>
  std::string_view Pick(const List& list) {
    return list[Below(list.size())];
  }

 private:
  uint64_t state_;
};

// Separate streams, so that the artist of a tape can be had without making
// the rest of it.
enum class Stream : uint64_t { Tape = 1, ArtistOfTape, ArtistName, Lookup };

Random StreamFor(uint64_t seed, Stream stream, uint64_t index) {
  // The stream number sits in the top byte, so tape 7 and lookup 7 start from different values.
  // Multiplying by an odd constant maps different indexes to different values.
  Random mix(seed ^ (static_cast<uint64_t>(stream) << 56) ^ (index * 0xD1B54A32D192ED03ull));
  return Random(mix.Next());
}

// Code page 437 letters beside the plain ones: 0x94 is o-umlaut, 0x82
// e-acute, 0x81 u-umlaut; the artist key leaves them as they are.
constexpr std::array<std::string_view, 24> Adjectives = {
    "Velvet", "Electric", "Silver",  "Midnight", "Broken",  "Rolling",   "Crimson", "Holy",
    "Lonely", "Golden",   "Wild",    "Hollow",   "Blue",    "Screaming", "Quiet",   "Flaming",
    "Sonic",  "Frozen",   "Burning", "Painted",  "Strange", "Jolly",     "Little",  "Big"};
constexpr std::array<std::string_view, 24> Nouns = {"Stone",  "Rider",  "Lip",    "Heart", "Wave",         "Machine",
                                                    "Shadow", "Saint",  "Monkey", "Tiger", "Dream",        "Engine",
                                                    "Angel",  "River",  "Ghost",  "Crow",  "Mot\x94rhead", "Caf\x82",
                                                    "Pilot",  "Garden", "Wolf",   "Cat",   "Brother",      "Kite"};
constexpr std::array<std::string_view, 20> FirstNames = {
    "John", "Mary", "Bob",   "Joni",  "Neil",    "Kate",   "David", "Patti",  "Tom",       "Aretha",
    "Lou",  "Nina", "Elvis", "Dolly", "Leonard", "Carole", "Van",   "Billie", "J\x81rgen", "Ry"};
constexpr std::array<std::string_view, 20> LastNames = {
    "Smith",  "Young",    "Mitchell", "Dylan", "Bush", "Bowie",    "Smith",   "Waits",  "Franklin", "Reed",
    "Simone", "Costello", "Parton",   "Cohen", "King", "Morrison", "Holiday", "Cooder", "Marley",   "Springsteen"};
constexpr std::array<std::string_view, 6> Ensembles = {" Quartet", " Trio",     " Orchestra",
                                                       " Band",    " Ensemble", " and Friends"};
constexpr std::array<std::string_view, 40> TitleWords = {
    "Live",   "at",   "the",   "Hall",  "Greatest", "Hits",    "Love",   "Songs",    "of",         "Night",
    "Summer", "Road", "Blue",  "Moon",  "Rain",     "Train",   "Home",   "Sessions", "Vol.",       "II",
    "Mix",    "for",  "Party", "Radio", "Sunday",   "Morning", "Tape",   "Side",     "Dance",      "Slow",
    "Heart",  "Gold", "Fire",  "City",  "Lights",   "Dream",   "Boogie", "Blues",    "Wonderland", "1987"};

std::string ArtistName(Random r) {
  std::string name;
  switch (r.Below(6)) {
    case 0: name = "The " + std::string(r.Pick(Adjectives)) + " " + std::string(r.Pick(Nouns)) + "s"; break;
    case 1: name = std::string(r.Pick(FirstNames)) + " " + std::string(r.Pick(LastNames)); break;
    case 2:
      name = std::string(r.Pick(FirstNames)) + " " + std::string(r.Pick(LastNames)) + " & The " +
             std::string(r.Pick(Adjectives)) + " " + std::string(r.Pick(Nouns)) + "s";
      break;
    case 3: name = std::string(r.Pick(Nouns)) + " " + std::string(r.Pick(Nouns)); break;
    case 4: name = std::string(r.Pick(Adjectives)) + " " + std::string(r.Pick(Nouns)); break;
    default: name = std::string(r.Pick(LastNames)) + std::string(r.Pick(Ensembles)); break;
  }
  // Some are typed all in small or all in capital letters.
  const uint32_t style = r.Below(100);
  // One draw decides for the whole name: 0 to 7 gives small letters, 93 to 99 capitals, and the
  // other 85 values leave it alone. Only A to Z and a to z are touched, so the code page 437
  // letters stay as they are.
  for (char& c : name) {
    if (style < 8 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (style >= 93 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// Gives 1 to most_words words, repeats allowed: with 9, one word comes first and Below(9) adds 0
// to 8 more. The generator is taken by reference so that the caller's stream moves on.
std::string Title(Random& r, uint32_t most_words) {
  std::string title(r.Pick(TitleWords));
  for (uint32_t n = r.Below(most_words); n > 0; --n) {
    title += ' ';
    title += r.Pick(TitleWords);
  }
  return title;
}

void FillSide(Random& r, tapedb::SideTracks& side) {
  const uint32_t tracks = r.Below(tapedb::TracksPerSide + 1);
  for (uint32_t t = 0; t < tracks; ++t) side[t].Set(Title(r, 6));
}

}  // namespace

// At least one artist even for fewer than four tapes, where the division gives 0; 1000 tapes share
// 250 artist numbers.
Workload::Workload(int32_t tape_count, uint64_t seed)
    : tape_count_(tape_count), seed_(seed), artist_count_(std::max(1, tape_count / 4)) {}

// Squaring a uniform number favours the low artist numbers: a few artists
// have very many tapes, most have one or a few.
int32_t Workload::ArtistOf(int32_t i) const {
  Random r = StreamFor(seed_, Stream::ArtistOfTape, static_cast<uint64_t>(i));
  const double u = r.Unit();
  // With 250 artists, u = 0.5 gives 0.25 * 250 = 62, so about half the tapes fall to the first
  // quarter of the artists. The min keeps the number in range should rounding reach the count.
  return std::min(artist_count_ - 1, static_cast<int32_t>(u * u * artist_count_));
}

void Workload::MakeTape(int32_t i, tapedb::TapeRecord& tape) const {
  tape = tapedb::TapeRecord{};
  Random r = StreamFor(seed_, Stream::Tape, static_cast<uint64_t>(i));
  tape.DateRecorded.Set(tapedb::DateText(
      {static_cast<int>(1975 + r.Below(21)), static_cast<int>(1 + r.Below(12)), static_cast<int>(1 + r.Below(28))}));
  tape.NoiseReduction.Set(r.Pick(tapedb::NoiseReductionChoices));
  tape.Bias.Set(r.Pick(tapedb::BiasChoices));
  tape.Artist.Set(ArtistNameOf(i));
  tape.SideATitle.Set(Title(r, 9));
  tape.SideBTitle.Set(Title(r, 9));
  FillSide(r, tape.SideATracks);
  FillSide(r, tape.SideBTracks);
}

std::string Workload::ArtistNameOf(int32_t i) const {
  // Seeded by the artist's number, not the tape's, so all tapes of one artist spell the name
  // alike, capitals included.
  return ArtistName(StreamFor(seed_, Stream::ArtistName, static_cast<uint64_t>(ArtistOf(i))));
}

std::string Workload::ArtistKey(int32_t i) const {
  tapedb::TapeRecord tape{};
  tape.Artist.Set(ArtistNameOf(i));
  return tapedb::TapeKey(tape, tapedb::ArtistKey);
}

int32_t Workload::LookupTarget(int32_t q) const {
  Random r = StreamFor(seed_, Stream::Lookup, static_cast<uint64_t>(q));
  // Shifts 0 … N-1 to the tape numbers 1 … N. Needs at least one tape; the same tape may be asked
  // for more than once.
  return 1 + static_cast<int32_t>(r.Below(static_cast<uint32_t>(tape_count_)));
}

}  // namespace bench
