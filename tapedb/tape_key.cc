// The three keys of a tape and the artist search. Only the artist key is
// case-blind, and only for a-z: code page letters outside it stay as typed.
#include <algorithm>

#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

char UpperAZ(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCasedArtist(const records::TapeRecord& tape) {
  std::string artist(tape.Artist.View());
  std::ranges::transform(artist, artist.begin(), UpperAZ);
  return artist;
}

}  // namespace

std::string TapeKey(const records::TapeRecord& tape, int k) {
  switch (k) {
    case ArtistKey:
      return UpperCasedArtist(tape);
    case SideATitleKey:
      return std::string(tape.SideATitle.View());
    case SideBTitleKey:
      return std::string(tape.SideBTitle.View());
    default:
      return {};
  }
}

bool TapeMatchesArtist(const records::TapeRecord& tape, std::string_view search) {
  const std::string artist = UpperCasedArtist(tape);
  return !artist.empty() && artist.find(search) != std::string::npos;
}

}  // namespace tapedb
