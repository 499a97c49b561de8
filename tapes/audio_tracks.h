// The tracks of the sources a tape is recorded from, in the order given:
// audio files and folders read through TagLib (tags and accurate lengths),
// m3u/m3u8 playlists by our own reader, cue sheets through libcue. Text is
// UTF-8 as the tags hold it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tapes {

struct AudioTrack {
  std::string source;  // the file, or the playlist's line ("list.m3u:4")
  std::string title;   // never empty: the file's name when untagged
  std::string artist, album, album_artist;
  int disc = 0, number = 0;    // 0 when untagged
  std::optional<int> seconds;  // none: a playlist line without #EXTINF whose file is missing
};

struct AudioSources {
  std::vector<AudioTrack> tracks;
  std::vector<std::string> problems;  // a source that cannot be read: nothing is made of the sources
  std::vector<std::string> notes;     // what the user should know, e.g. an #EXTINF standing in for a missing file
};

// Reads the sources in order: a playlist by its extension (.m3u, .m3u8),
// a cue sheet by .cue, a folder's audio files by disc and track number
// (untagged ones after, by name), its sub-folders too when `recursive`;
// anything else must be an audio file.
AudioSources ReadAudioSources(const std::vector<std::string>& sources, bool recursive);

// "m:ss", minutes uncapped.
std::string MinutesSeconds(int seconds);

}  // namespace tapes
