// plan: the sources' tracks laid on side A until the next would not fit in
// the side's time, then on side B, never splitting a track; --break-after
// or --side-a/--side-b place the turn instead. A side over its time is a
// warning, over its time and the margin (a blank tape runs about a minute
// long a side) it is refused.
#include "tapes/plan.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "tapedb/tape_record.h"
#include "tapes/tape_columns.h"

namespace tapes {
namespace {

constexpr int Failed = 1;
constexpr const char* SideNames[] = {"Side A", "Side B"};

// A whole number of at most 4 digits, above 0.
std::optional<int> Count(const std::string& text) {
  if (text.empty() || text.size() > 4 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int n = std::stoi(text);
  return n > 0 ? std::optional<int>(n) : std::nullopt;
}

// "M:SS" or whole minutes "M", as seconds.
std::optional<int> Duration(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (text == "0") return 0;
    const auto minutes = Count(text);
    return minutes ? std::optional<int>(*minutes * 60) : std::nullopt;
  }
  const std::string m = text.substr(0, colon), s = text.substr(colon + 1);
  const auto minutes = m == "0" ? std::optional<int>(0) : Count(m);
  if (!minutes || s.size() != 2 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
      !std::isdigit(static_cast<unsigned char>(s[1])) || s[0] > '5')
    return std::nullopt;
  return *minutes * 60 + std::stoi(s);
}

// The whole tape's minutes: a cassette's name or a number.
std::optional<int> TapeMinutes(const std::string& text) {
  static const std::pair<const char*, int> cassettes[] = {{"C46", 46}, {"C60", 60}, {"C90", 90}, {"C120", 120}};
  for (const auto& [name, minutes] : cassettes)
    if (text == name || (text.size() > 1 && text[0] == 'c' && text.substr(1) == name + 1)) return minutes;
  return Count(text);
}

struct Side {
  std::size_t begin, end;  // in the tracks
  int seconds = 0;         // the known lengths
  std::size_t unknown = 0;
};

Side SideOf(const std::vector<AudioTrack>& tracks, std::size_t begin, std::size_t end) {
  Side side{begin, end};
  for (std::size_t i = begin; i < end; ++i) {
    if (tracks[i].seconds) {
      side.seconds += *tracks[i].seconds;
    } else {
      ++side.unknown;
    }
  }
  return side;
}

// Side A takes the tracks while the next still fits in its time.
std::size_t TimedTurn(const std::vector<AudioTrack>& tracks, int side_seconds) {
  int used = 0;
  std::size_t turn = 0;
  while (turn < tracks.size() && used + *tracks[turn].seconds <= side_seconds) used += *tracks[turn++].seconds;
  return turn;
}

// The album artist each track gives (its artist when untagged), when all
// give the same one.
std::string SharedAlbumArtist(const std::vector<AudioTrack>& tracks) {
  std::optional<std::string> shared;
  for (const AudioTrack& t : tracks) {
    const std::string& artist = t.album_artist.empty() ? t.artist : t.album_artist;
    if (artist.empty() || (shared && *shared != artist)) return {};
    shared = artist;
  }
  return shared.value_or("");
}

std::string TrackRow(const std::vector<AudioTrack>& tracks, std::size_t i, const std::string& artist) {
  const AudioTrack& t = tracks[i];
  char row[32];
  std::snprintf(row, sizeof row, "%3zu %6s  ", i + 1, t.seconds ? MinutesSeconds(*t.seconds).c_str() : "?:??");
  return row + TrackLine(t, artist) + "\n";
}

std::string SideSummary(const Side& side, const PlanOptions& options, std::size_t index) {
  std::string line = std::string(SideNames[index]) + " " + MinutesSeconds(side.seconds);
  if (options.side_seconds) {
    const int nominal = *options.side_seconds;
    line += " of " + MinutesSeconds(nominal) + ", ";
    line += side.seconds <= nominal ? MinutesSeconds(nominal - side.seconds) + " left"
                                    : MinutesSeconds(side.seconds - nominal) + " over";
  }
  if (side.unknown > 0) line += ", " + Counted(side.unknown, "track") + " of unknown length";
  return line + "\n";
}

// What keeps the side off the tape; empty when nothing does. A side over
// its time within the margin is warned of on `warnings`.
std::string SideRefusal(const std::vector<AudioTrack>& tracks, const Side& side, const PlanOptions& options,
                        std::size_t index, const std::string& artist, std::vector<std::string>& warnings) {
  const std::string name = SideNames[index];
  const std::size_t count = side.end - side.begin;
  if (count > tapedb::TracksPerSide)
    return name + ": " + Counted(count, "track") + ", at most " + std::to_string(tapedb::TracksPerSide) + " a side";
  if (!options.side_seconds) return {};
  const int nominal = *options.side_seconds, most = nominal + options.margin_seconds;
  const std::string times = name + " " + MinutesSeconds(side.seconds) + " of " + MinutesSeconds(nominal);
  if (side.seconds <= nominal) return {};
  if (side.seconds <= most) {
    warnings.push_back(times + ", " + MinutesSeconds(side.seconds - nominal) + " over (within the margin of " +
                       MinutesSeconds(options.margin_seconds) + ")");
    return {};
  }
  std::string beyond;
  int end = 0;
  for (std::size_t i = side.begin; i < side.end; ++i) {
    end += *tracks[i].seconds;
    if (end > most)
      beyond += (beyond.empty() ? "" : "; ") + std::to_string(i + 1) + " " + TrackLine(tracks[i], artist) + " (" +
                MinutesSeconds(*tracks[i].seconds) + ")";
  }
  return times + ", more than the margin of " + MinutesSeconds(options.margin_seconds) +
         " over; these tracks do not fit: " + beyond;
}

// The sources of one side or of the whole tape, read; nothing after
// naming every source that cannot be read.
std::optional<AudioSources> Read(const std::vector<std::string>& sources, const PlanOptions& options,
                                 const std::string& who, const Streams& io) {
  AudioSources read = ReadAudioSources(sources, options.recursive);
  for (const std::string& note : read.notes) io.err << who << note << '\n';
  for (const std::string& problem : read.problems) io.err << who << problem << '\n';
  if (!read.problems.empty()) return std::nullopt;
  return read;
}

}  // namespace

std::vector<option> PlanOptionTable(bool add) {
  // Long names only but for -r and -n (as import's); the numbers are past every character.
  std::vector<option> table = {
      {"tape", required_argument, nullptr, 256},   {"no-timing", no_argument, nullptr, 257},
      {"margin", required_argument, nullptr, 258}, {"break-after", required_argument, nullptr, 259},
      {"side-a", required_argument, nullptr, 260}, {"side-b", required_argument, nullptr, 261},
      {"recursive", no_argument, nullptr, 'r'},    {"artist", required_argument, nullptr, 262}};
  const std::vector<option> more = {{"times", no_argument, nullptr, 263},
                                    {"dry-run", no_argument, nullptr, 'n'},
                                    {"side-a-title", required_argument, nullptr, 264},
                                    {"side-b-title", required_argument, nullptr, 265},
                                    {"date", required_argument, nullptr, 266},
                                    {"noise-reduction", required_argument, nullptr, 267},
                                    {"bias", required_argument, nullptr, 268},
                                    {"database", required_argument, nullptr, 269}};
  if (add) table.insert(table.end(), more.begin(), more.end());
  return table;
}

std::string ReadPlanOptions(const std::map<std::string, std::string>& options, const std::vector<std::string>& operands,
                            PlanOptions& plan) {
  const auto given = [&](const char* name) { return options.contains(name); };
  const auto text = [&](const char* name) {
    return given(name) ? std::optional<std::string>(options.at(name)) : std::nullopt;
  };
  plan.sources = operands;
  if (given("side-a")) plan.side_a = {options.at("side-a")};
  if (given("side-b")) plan.side_b = {options.at("side-b")};
  const bool by_side = given("side-a") || given("side-b");
  if (by_side && !operands.empty()) return "give the sources as operands or by --side-a and --side-b, not both";
  if (!by_side && operands.empty()) return "SOURCE is needed";
  if (by_side && given("break-after")) return "--break-after goes with sources laid by timing, not --side-a";
  plan.recursive = given("recursive");
  if (given("tape")) {
    const auto minutes = TapeMinutes(options.at("tape"));
    if (!minutes) return "--tape is C46, C60, C90, C120 or the tape's minutes";
    plan.side_seconds = *minutes * 60 / 2;
  } else if (!given("no-timing")) {
    return "give --tape C46|C60|C90|C120|MINUTES, or --no-timing";
  }
  if (given("no-timing")) plan.side_seconds.reset();
  if (given("margin")) {
    const auto margin = Duration(options.at("margin"));
    if (!margin) return "--margin is M:SS or whole minutes";
    plan.margin_seconds = *margin;
  }
  if (given("break-after")) {
    const auto n = Count(options.at("break-after"));
    if (!n) return "--break-after is a track's number, 1 or more";
    plan.break_after = static_cast<std::size_t>(*n);
  }
  if (given("artist") && options.at("artist").empty()) return "--artist is empty";
  plan.times = given("times");
  plan.dry_run = given("dry-run");
  plan.artist = text("artist");
  plan.side_a_title = text("side-a-title");
  plan.side_b_title = text("side-b-title");
  plan.date = text("date");
  plan.noise_reduction = text("noise-reduction");
  plan.bias = text("bias");
  return {};
}

std::string TrackLine(const AudioTrack& track, const std::string& tape_artist) {
  if (track.artist.empty() || track.artist == tape_artist) return track.title;
  return track.artist + " - " + track.title;
}

std::optional<LaidTracks> LayTracks(const PlanOptions& options, const std::string& command, const Streams& io,
                                    std::string* shown) {
  const std::string who = "sondrix-tapes " + command + ": ";
  LaidTracks laid;
  const bool by_side = !options.side_a.empty() || !options.side_b.empty();
  auto first = Read(by_side ? options.side_a : options.sources, options, who, io);
  auto second = by_side ? Read(options.side_b, options, who, io) : AudioSources{};
  if (!first || !second) return std::nullopt;
  laid.tracks = std::move(first->tracks);
  laid.turn = laid.tracks.size();
  std::ranges::move(second->tracks, std::back_inserter(laid.tracks));
  if (laid.tracks.empty()) {
    io.err << who << "the sources hold no tracks\n";
    return std::nullopt;
  }
  if (options.side_seconds) {
    // The notes above have named each such track.
    if (std::ranges::any_of(laid.tracks, [](const AudioTrack& t) { return !t.seconds; })) {
      io.err << who << "a track's length is unknown; give --no-timing to lay the tracks without timing\n";
      return std::nullopt;
    }
  }
  if (options.break_after) {
    if (*options.break_after > laid.tracks.size()) {
      io.err << who << "--break-after " << *options.break_after << ": the sources hold "
             << Counted(laid.tracks.size(), "track") << '\n';
      return std::nullopt;
    }
    laid.turn = *options.break_after;
  } else if (!by_side) {
    laid.turn = options.side_seconds ? TimedTurn(laid.tracks, *options.side_seconds) : (laid.tracks.size() + 1) / 2;
  }
  laid.artist = options.artist.value_or(SharedAlbumArtist(laid.tracks));
  const Side sides[] = {SideOf(laid.tracks, 0, laid.turn), SideOf(laid.tracks, laid.turn, laid.tracks.size())};
  std::vector<std::string> warnings, refusals;
  for (std::size_t s = 0; s < 2; ++s) {
    if (shown != nullptr) {
      *shown += std::string(s == 0 ? "" : "\n") + SideNames[s] + "\n";
      for (std::size_t i = sides[s].begin; i < sides[s].end; ++i) *shown += TrackRow(laid.tracks, i, laid.artist);
      *shown += SideSummary(sides[s], options, s);
    }
    const std::string refusal = SideRefusal(laid.tracks, sides[s], options, s, laid.artist, warnings);
    if (!refusal.empty()) refusals.push_back(refusal);
  }
  for (const std::string& w : warnings) io.err << who << "warning: " << w << '\n';
  for (const std::string& r : refusals) io.err << who << r << '\n';
  if (!refusals.empty()) return std::nullopt;
  return laid;
}

int PlanTape(const PlanOptions& options, const Streams& io) {
  std::string shown;
  const auto laid = LayTracks(options, "plan", io, &shown);
  io.out << shown;
  return laid ? 0 : Failed;
}

}  // namespace tapes
