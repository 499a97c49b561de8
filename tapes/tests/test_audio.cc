#include "tapes/tests/test_audio.h"

#include <fileref.h>
#include <tag.h>
#include <tpropertymap.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tapes::test {
namespace {

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void PutLittle(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i)));
}

// 8-bit mono PCM at 1000 Hz: a minute is 60 000 bytes.
void WriteWav(const std::string& path, int seconds) {
  constexpr uint32_t Rate = 1000;
  const uint32_t data = Rate * static_cast<uint32_t>(seconds);
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  PutLittle(out, 36 + data, 4);
  out << "WAVEfmt ";
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);     // PCM
  PutLittle(out, 1, 2);     // mono
  PutLittle(out, Rate, 4);  // samples a second
  PutLittle(out, Rate, 4);  // bytes a second
  PutLittle(out, 1, 2);     // bytes a frame
  PutLittle(out, 8, 2);     // bits a sample
  out << "data";
  PutLittle(out, data, 4);
  out << std::string(data, '\x80');  // unsigned 8-bit silence
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Zeros from /dev/zero, `bytes` of them, piped into an encoder.
std::string Zeros(long long bytes) { return "head -c " + std::to_string(bytes) + " /dev/zero | "; }

void Encode(const std::string& path, int seconds) {
  const std::string ext = std::filesystem::path(path).extension().string();
  const std::string to = " '" + path + "'";
  if (ext == ".wav") return WriteWav(path, seconds);
  if (ext == ".flac") {
    // A low rate keeps minutes of silence to a few kilobytes and a few milliseconds.
    return Run(Zeros(1000LL * seconds) +
               "flac -s -f --no-padding --force-raw-format --endian=little --sign=signed --channels=1 --bps=8 "
               "--sample-rate=1000 -o" +
               to + " -");
  }
  if (ext == ".ogg")
    return Run(Zeros(16000LL * seconds) + "oggenc -Q --raw --raw-bits=16 --raw-chan=1 --raw-rate=8000 -o" + to + " -");
  if (ext == ".opus")
    return Run(Zeros(16000LL * seconds) + "opusenc --quiet --raw --raw-bits 16 --raw-chan 1 --raw-rate 8000 -" + to +
               " >/dev/null 2>&1");
  if (ext == ".mp3")
    return Run(Zeros(16000LL * seconds) + "lame --quiet -r -s 8 --bitwidth 16 --signed --little-endian -m m -" + to +
               " 2>/dev/null");
  throw std::runtime_error("no encoder for " + path);
}

TagLib::String Utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

}  // namespace

void MakeAudio(const std::string& path, int seconds, const Tags& tags) {
  Encode(path, seconds);
  TagLib::FileRef ref(path.c_str());
  if (ref.isNull()) throw std::runtime_error("TagLib cannot open " + path);
  TagLib::PropertyMap properties = ref.file()->properties();
  const std::pair<const char*, const std::string*> texts[] = {
      {"TITLE", &tags.title}, {"ARTIST", &tags.artist}, {"ALBUM", &tags.album}, {"ALBUMARTIST", &tags.album_artist}};
  for (const auto& [key, text] : texts)
    if (!text->empty()) properties.replace(key, TagLib::StringList(Utf8(*text)));
  if (tags.track > 0) properties.replace("TRACKNUMBER", TagLib::StringList(TagLib::String::number(tags.track)));
  if (tags.disc > 0) properties.replace("DISCNUMBER", TagLib::StringList(TagLib::String::number(tags.disc)));
  ref.file()->setProperties(properties);
  if (!ref.save()) throw std::runtime_error("TagLib cannot save the tags of " + path);
}

}  // namespace tapes::test
