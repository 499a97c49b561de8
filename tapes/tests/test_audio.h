// Audio files for the plan and add tests, made at test time: silence of a
// given length (the length is what the tests are about), by the Debian
// encoders flac, oggenc, opusenc and lame, or written here for WAV, then tagged
// through TagLib as a music player would tag them.
#pragma once

#include <string>
#include <utility>

namespace tapes::test {

struct Tags {
  Tags() = default;
  Tags(std::string title, std::string artist = "", std::string album = "", std::string album_artist = "", int track = 0,
       int disc = 0)
      : title(std::move(title)),
        artist(std::move(artist)),
        album(std::move(album)),
        album_artist(std::move(album_artist)),
        track(track),
        disc(disc) {}
  std::string title, artist, album, album_artist;
  int track = 0, disc = 0;
};

// Writes `seconds` of silence to `path` in the format of its extension
// (.flac, .ogg, .opus, .mp3, .wav) and sets the tags that are not empty; throws
// std::runtime_error when it cannot.
void MakeAudio(const std::string& path, int seconds, const Tags& tags = {});

}  // namespace tapes::test
