#include "tapes/audio_tracks.h"

#include <fileref.h>
#include <tag.h>
#include <tpropertymap.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <libcue.h>
}

namespace tapes {
namespace {

namespace fs = std::filesystem;

constexpr long CueFramesPerSecond = 75;

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string ExtensionOf(const fs::path& path) { return Lower(path.extension().string()); }

// What a folder's files are taken for: the formats TagLib reads that the
// tracks of a tape come in.
bool IsAudioExtension(const std::string& extension) {
  static const char* const audio[] = {".mp3", ".flac", ".ogg", ".oga", ".opus", ".m4a", ".mp4", ".wav"};
  return std::ranges::any_of(audio, [&](const char* e) { return extension == e; });
}

int RoundedSeconds(long long milliseconds) { return static_cast<int>((milliseconds + 500) / 1000); }

// TagLib opens an MP3 or WAV file of any bytes, finding no stream in it:
// sound has a sample rate.
bool HoldsAudio(const TagLib::FileRef& ref) {
  return !ref.isNull() && ref.audioProperties() != nullptr && ref.audioProperties()->sampleRate() > 0;
}

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }

int LeadingNumber(const TagLib::StringList& values) {
  return values.isEmpty() ? 0 : std::atoi(values.front().to8Bit(true).c_str());
}

std::string First(const TagLib::StringList& values) { return values.isEmpty() ? "" : Utf8(values.front()); }

class Reader {
 public:
  explicit Reader(bool recursive) : recursive_(recursive) {}

  void Source(const fs::path& path, const std::string& shown) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return Problem(shown, std::strerror(error ? error.value() : ENOENT));
    if (fs::is_directory(status)) return Folder(path, shown);
    const std::string extension = ExtensionOf(path);
    if (extension == ".m3u" || extension == ".m3u8") return Playlist(path, shown);
    if (extension == ".cue") return CueSheet(path, shown);
    if (auto track = AudioFile(path, shown)) found_.tracks.push_back(std::move(*track));
  }

  AudioSources Take() { return std::move(found_); }

 private:
  void Problem(const std::string& shown, const std::string& reason) {
    found_.problems.push_back(shown + ": " + reason);
  }

  std::optional<AudioTrack> AudioFile(const fs::path& path, const std::string& shown) {
    const TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!HoldsAudio(ref)) {
      // TagLib says no alike for a file it may not read: that one says why.
      const bool readable = std::ifstream(path, std::ios::binary).is_open();
      Problem(shown,
              readable ? "not an audio file (MP3, FLAC, Ogg Vorbis or Opus, M4A/AAC, WAV)" : std::strerror(errno));
      return std::nullopt;
    }
    AudioTrack track;
    track.source = shown;
    const TagLib::Tag* tag = ref.tag();
    if (tag != nullptr) {
      track.title = Utf8(tag->title());
      track.artist = Utf8(tag->artist());
      track.album = Utf8(tag->album());
      track.number = static_cast<int>(tag->track());
    }
    const TagLib::PropertyMap properties = ref.file()->properties();
    track.album_artist = First(properties["ALBUMARTIST"]);
    track.disc = LeadingNumber(properties["DISCNUMBER"]);
    if (track.title.empty()) track.title = path.stem().string();
    track.seconds = RoundedSeconds(ref.audioProperties()->lengthInMilliseconds());
    return track;
  }

  // The folder's audio files: tagged ones by disc and track number, then
  // the others by name; its sub-folders after them when recursive.
  void Folder(const fs::path& folder, const std::string& shown) {
    std::vector<fs::path> files, folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_directory(error)) {
        // A link to a folder could lead back up the tree.
        if (!entry.is_symlink(error)) folders.push_back(entry.path());
      } else if (IsAudioExtension(ExtensionOf(entry.path()))) {
        files.push_back(entry.path());
      }
    }
    if (error) return Problem(shown, error.message());
    std::ranges::sort(files);
    std::vector<std::pair<AudioTrack, std::string>> tracks;
    for (const fs::path& file : files) {
      if (auto track = AudioFile(file, (fs::path(shown) / file.filename()).string()))
        tracks.emplace_back(std::move(*track), file.filename().string());
    }
    std::ranges::stable_sort(tracks, [](const auto& a, const auto& b) {
      const AudioTrack &x = a.first, &y = b.first;
      if ((x.number > 0) != (y.number > 0)) return x.number > 0;
      if (x.number == 0) return false;  // both untagged: name order, as sorted
      return std::pair(x.disc, x.number) < std::pair(y.disc, y.number);
    });
    for (auto& [track, name] : tracks) found_.tracks.push_back(std::move(track));
    if (!recursive_) return;
    std::ranges::sort(folders);
    for (const fs::path& sub : folders) Folder(sub, (fs::path(shown) / sub.filename()).string());
  }

  // A playlist may name another; one that names itself, or one of those
  // that led to it, is refused rather than read without end.
  void Playlist(const fs::path& path, const std::string& shown) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    if (std::ranges::find(open_playlists_, canonical) != open_playlists_.end())
      return Problem(shown, "a playlist that names itself, or one that names it");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Problem(shown, std::strerror(errno));
    open_playlists_.push_back(canonical);
    // m3u8 is UTF-8; a plain m3u may be Latin-1, as older players wrote it.
    const bool latin1 = ExtensionOf(path) == ".m3u";
    std::string line;
    std::optional<std::pair<std::optional<int>, std::string>> info;  // of the #EXTINF line before
    for (int number = 1; std::getline(in, line); ++number) {
      if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (latin1 && !IsUtf8(line)) line = Latin1ToUtf8(line);
      if (line.starts_with("#EXTINF:")) {
        info = ExtInf(std::string_view(line).substr(8));
        continue;
      }
      if (line.empty() || line.starts_with('#')) continue;
      PlaylistEntry(path, shown + ":" + std::to_string(number), line, info);
      info.reset();
    }
    open_playlists_.pop_back();
  }

  // Whether the bytes read as UTF-8: a Latin-1 letter above 7Fh never
  // stands where UTF-8 wants one.
  static bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto lead = static_cast<unsigned char>(text[i]);
      if (lead < 0x80) continue;
      const std::size_t more = lead >= 0xC2 && lead < 0xE0   ? 1
                               : lead >= 0xE0 && lead < 0xF0 ? 2
                               : lead >= 0xF0 && lead < 0xF5 ? 3
                                                             : 0;
      if (more == 0 || i + more >= text.size()) return false;
      for (std::size_t k = 1; k <= more; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
      i += more;
    }
    return true;
  }

  static std::string Latin1ToUtf8(std::string_view text) {
    std::string utf8;
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x80) {
        utf8 += ch;
      } else {
        utf8 += static_cast<char>(0xC0 | c >> 6);
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return utf8;
  }

  // "#EXTINF:SECONDS,Artist - Title"; a negative length is unknown.
  static std::pair<std::optional<int>, std::string> ExtInf(std::string_view rest) {
    const std::size_t comma = rest.find(',');
    const std::string length(rest.substr(0, comma));
    char* end = nullptr;
    const double seconds = std::strtod(length.c_str(), &end);
    std::optional<int> known;
    if (end != length.c_str() && seconds >= 0) known = static_cast<int>(std::lround(seconds));
    return {known, comma == std::string_view::npos ? "" : std::string(rest.substr(comma + 1))};
  }

  void PlaylistEntry(const fs::path& playlist, const std::string& where, std::string entry,
                     const std::optional<std::pair<std::optional<int>, std::string>>& info) {
    if (entry.starts_with("file://")) entry = PercentDecoded(entry.substr(7));
    if (entry.find("://") != std::string::npos) return Problem(where, entry + ": not a file");
    const fs::path path = fs::path(entry).is_absolute() ? fs::path(entry) : playlist.parent_path() / entry;
    std::error_code error;
    if (fs::exists(path, error)) return Source(path, where + ": " + entry);
    AudioTrack track;
    track.source = where + ": " + entry;
    track.title = path.stem().string();
    if (!info) {
      found_.notes.push_back(track.source + ": not found, and no #EXTINF line gives its length");
      found_.tracks.push_back(std::move(track));
      return;
    }
    track.seconds = info->first;
    const std::string& text = info->second;
    const std::size_t dash = text.find(" - ");
    if (dash == std::string::npos) {
      if (!text.empty()) track.title = text;
    } else {
      track.artist = text.substr(0, dash);
      track.title = text.substr(dash + 3);
    }
    found_.notes.push_back(track.source + ": not found; its #EXTINF line stands in for it");
    found_.tracks.push_back(std::move(track));
  }

  static std::string PercentDecoded(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        plain += text[i];
      }
    }
    return plain;
  }

  // Each track's length runs from its INDEX 01 to the next track's in the
  // same file; the last one of a file runs to the end of that file.
  void CueSheet(const fs::path& path, const std::string& shown) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return Problem(shown, std::strerror(errno));
    const std::unique_ptr<Cd, decltype(&cd_delete)> cd(cue_parse_string(text.str().c_str()), cd_delete);
    if (!cd || cd_get_ntrack(cd.get()) == 0) return Problem(shown, "not a cue sheet (no tracks read)");
    const Cdtext* disc_text = cd_get_cdtext(cd.get());
    const auto disc = [&](Pti what) { return Text(cdtext_get(what, disc_text)); };
    const int count = cd_get_ntrack(cd.get());
    for (int i = 1; i <= count; ++i) {
      const Track* track = cd_get_track(cd.get(), i);
      const Track* next = i < count ? cd_get_track(cd.get(), i + 1) : nullptr;
      const std::string file = Text(track_get_filename(track));
      AudioTrack found;
      found.source = shown + ": track " + std::to_string(i);
      found.number = i;
      found.title = Text(cdtext_get(PTI_TITLE, track_get_cdtext(track)));
      found.artist = Text(cdtext_get(PTI_PERFORMER, track_get_cdtext(track)));
      found.album = disc(PTI_TITLE);
      found.album_artist = disc(PTI_PERFORMER);
      if (found.artist.empty()) found.artist = found.album_artist;
      if (found.title.empty()) found.title = "Track " + std::to_string(i);
      const long start = track_get_start(track);
      if (next != nullptr && Text(track_get_filename(next)) == file) {
        found.seconds = RoundedSeconds((track_get_start(next) - start) * 1000LL / CueFramesPerSecond);
      } else {
        const auto whole = FileMilliseconds(path.parent_path() / file, found.source + ": " + file);
        if (!whole) continue;
        found.seconds = RoundedSeconds(std::max(0LL, *whole - start * 1000LL / CueFramesPerSecond));
      }
      found_.tracks.push_back(std::move(found));
    }
  }

  std::optional<long long> FileMilliseconds(const fs::path& path, const std::string& shown) {
    const TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (HoldsAudio(ref)) return ref.audioProperties()->lengthInMilliseconds();
    std::error_code error;
    Problem(shown, fs::exists(path, error) ? "not an audio file" : std::strerror(ENOENT));
    return std::nullopt;
  }

  static std::string Text(const char* text) { return text != nullptr ? text : ""; }

  bool recursive_;
  std::vector<fs::path> open_playlists_;  // being read, the outermost first
  AudioSources found_;
};

}  // namespace

AudioSources ReadAudioSources(const std::vector<std::string>& sources, bool recursive) {
  Reader reader(recursive);
  for (const std::string& source : sources) reader.Source(source, source);
  return reader.Take();
}

std::string MinutesSeconds(int seconds) {
  const int s = seconds % 60;
  return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

}  // namespace tapes
