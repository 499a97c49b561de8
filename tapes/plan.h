// plan and add: a tape from audio files, folders, playlists and cue
// sheets, its tracks laid on the two sides and timed against the cassette.
// plan only shows the sides; add stores the tape through the tape layer.
#pragma once

#include <getopt.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tapes/audio_tracks.h"
#include "tapes/commands.h"

namespace tapes {

struct PlanOptions {
  std::vector<std::string> sources;         // laid on the sides by timing or --break-after
  std::vector<std::string> side_a, side_b;  // --side-a, --side-b: each side's own sources
  bool recursive = false;
  std::optional<int> side_seconds;  // half of --tape; none with --no-timing
  int margin_seconds = 60;
  std::optional<std::size_t> break_after;
  // add only
  bool times = false;
  bool dry_run = false;
  std::optional<std::string> artist, side_a_title, side_b_title, date, noise_reduction, bias;
};

// The options of plan (add false) and add, for getopt_long.
std::vector<option> PlanOptionTable(bool add);

// The options of plan and add from the command line's parse (by long
// name) and its operands; an empty string when they go together, else why
// not.
std::string ReadPlanOptions(const std::map<std::string, std::string>& options, const std::vector<std::string>& operands,
                            PlanOptions& plan);

// The tracks and where side B begins.
struct LaidTracks {
  std::vector<AudioTrack> tracks;
  std::size_t turn = 0;  // tracks[turn] is side B's first
  std::string artist;    // the tape's: --artist, else the album artist all share, else empty
};

// A track's line on the tape: its title when its artist is the tape's (or
// unknown), else "Artist - Title"; UTF-8, not cut.
std::string TrackLine(const AudioTrack& track, const std::string& tape_artist);

// Reads the sources and lays the tracks; nothing, after saying why on
// io.err, when a source cannot be read, a length is unknown while timing,
// or the tracks do not fit (a side over its time and the margin, more than
// 36 tracks). `command` names the command in the messages; `shown` is
// filled with the sides as plan prints them, also when they do not fit.
std::optional<LaidTracks> LayTracks(const PlanOptions& options, const std::string& command, const Streams& io,
                                    std::string* shown = nullptr);

int PlanTape(const PlanOptions& options, const Streams& io);
int AddPlannedTape(const PlanOptions& options, const DatabaseName& name, const Streams& io);

}  // namespace tapes
