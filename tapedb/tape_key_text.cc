// The three keys of a tape and the artist search. Only the artist key is
// case-blind, and only for a-z: code page letters outside it stay as typed.
#include <algorithm>
#include <span>

#include "tapedb/tape_index_entries.h"
#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

char UpperAZ(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The field that key k is made of, as typed; empty for other k.
std::string_view KeyField(const TapeRecord& tape, int k) {
  switch (k) {
    case ArtistKey: return tape.Artist.View();
    case SideATitleKey: return tape.SideATitle.View();
    case SideBTitleKey: return tape.SideBTitle.View();
    default: return {};
  }
}

// A key made of the field's characters: the artist's are upper-cased.
template <class Characters>
void MakeKey(int k, Characters&& key) {
  if (k == ArtistKey) std::ranges::transform(key, key.begin(), UpperAZ);
}

}  // namespace

void MakeTapeKey(int k, std::span<char> characters) { MakeKey(k, characters); }

std::string TapeKey(const TapeRecord& tape, int k) {
  std::string key(KeyField(tape, k));
  MakeKey(k, key);
  return key;
}

TapeKeyTexts::TapeKeyTexts(const TapeRecord& tape) {
  for (int k = 1; k <= TapeKeyCount; ++k) {
    const auto i = static_cast<size_t>(k - 1);
    const std::string_view field = KeyField(tape, k).substr(0, TapeKeyLen);
    std::ranges::copy(field, text_[i].begin());
    length_[i] = static_cast<uint8_t>(field.size());
    MakeKey(k, std::span(text_[i]).first(field.size()));
  }
}

bool TapeMatchesArtist(const TapeRecord& tape, std::string_view search) {
  const std::string artist = TapeKey(tape, ArtistKey);
  return !artist.empty() && artist.find(search) != std::string::npos;
}

}  // namespace tapedb
