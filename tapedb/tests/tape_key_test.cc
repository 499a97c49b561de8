#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tapedb/tape_index_entries.h"
#include "tapedb/tapedb.h"

namespace tapedb {
namespace {

TapeRecord TapeOf(std::string_view artist, std::string_view side_a = "", std::string_view side_b = "") {
  TapeRecord tape{};
  tape.Artist.Set(artist);
  tape.SideATitle.Set(side_a);
  tape.SideBTitle.Set(side_b);
  return tape;
}

TEST(TapeKeyTest, BuildsEachKeyFromItsField) {
  // 55 characters must come through uncut; it is the longest key the message for 10055 allows.
  const std::string long_artist(55, 'q');
  struct Case {
    TapeRecord tape;
    int k;
    std::string key;
  };
  // A number outside 1 to 3 gives an empty key. In the case with signs, { is the character right
  // after z in ASCII; a range check one too wide would turn it into [.
  const Case cases[] = {
      {TapeOf("The Beatles", "Side one", "Side two"), 1, "THE BEATLES"},
      {TapeOf("The Beatles", "Side one", "Side two"), 2, "Side one"},
      {TapeOf("The Beatles", "Side one", "Side two"), 3, "Side two"},
      {TapeOf("The Beatles", "Side one", "Side two"), 0, ""},
      {TapeOf("The Beatles", "Side one", "Side two"), 4, ""},
      // Only a-z change: code page letters (\x81 is ü) and signs stay.
      {TapeOf("m\x81ller & co. {z}"), 1, "M\x81LLER & CO. {Z}"},
      {TapeOf(long_artist), 1, std::string(55, 'Q')},
      {TapeOf(""), 1, ""},
      {TapeOf("", long_artist), 2, long_artist},
      {TapeOf("", "", long_artist), 3, long_artist},
  };
  // The record operations make the three keys at once, in buffers of their
  // own: the same keys.
  for (const Case& c : cases) {
    EXPECT_EQ(TapeKey(c.tape, c.k), c.key) << "key " << c.k;
    // TapeKeyTexts is indexed by key number, so the cases for 0 and 4 go through TapeKey alone.
    if (c.k >= 1 && c.k <= TapeKeyCount) {
      EXPECT_EQ(TapeKeyTexts(c.tape)[c.k], c.key) << "key " << c.k;
    }
  }
}

TEST(TapeKeyTest, ArtistsDifferingInCaseShareKeyOneButTitlesDoNot) {
  // Both give ABBA, so a change of case in the artist alone needs no new index entry; gold and
  // Gold are two different keys.
  EXPECT_EQ(TapeKey(TapeOf("abba"), 1), TapeKey(TapeOf("ABBA"), 1));
  EXPECT_NE(TapeKey(TapeOf("", "gold"), 2), TapeKey(TapeOf("", "Gold"), 2));
  EXPECT_NE(TapeKey(TapeOf("", "", "gold"), 3), TapeKey(TapeOf("", "", "Gold"), 3));
}

TEST(TapeMatchesArtistTest, LooksForTheSearchTextInTheUpperCasedArtist) {
  struct Case {
    std::string_view artist;
    std::string_view search;
    bool matches;
  };
  const Case cases[] = {
      {"The Beatles", "BEAT", true},
      {"The Beatles", "THE BEATLES", true},
      {"The Beatles", "LES", true},
      {"The Beatles", "beat", false},  // callers upper-case the search text
      {"The Beatles", "THE BEATLES!", false},
      {"The Beatles", "", true},
      {"", "", false},
      {"", "A", false},
      {"M\x81ller", "M\x81LLER", true},
      {"M\x81ller", "M\x9aLLER", false},  // \x9a is Ü: no folding outside a-z
  };
  for (const Case& c : cases)
    EXPECT_EQ(TapeMatchesArtist(TapeOf(c.artist), c.search), c.matches) << c.artist << " / " << c.search;
}

TEST(TapeChangedTest, TrueWhenAnyFieldDiffersAndTheNewArtistIsNotEmpty) {
  TapeRecord old_tape = TapeOf("Artist", "Side A", "Side B");
  old_tape.DateRecorded.Set("March  5, 1991");
  old_tape.NoiseReduction.Set("Yes");
  old_tape.Bias.Set("Chrome");
  old_tape.SideATracks[35].Set("Last of A");
  old_tape.SideBTracks[0].Set("First of B");
  struct Case {
    const char* what;
    std::function<void(TapeRecord&)> edit;
    bool changed;
  };
  // Texts are compared up to their length: chars[40] lies past the six letters of Artist, so an x
  // there is no change. A single differing field is enough, even the deleted link, but an emptied
  // artist overrules the difference it makes.
  const Case cases[] = {
      {"nothing", [](TapeRecord&) {}, false},
      {"deleted link", [](TapeRecord& t) { t.DeletedLink.Set(7); }, true},
      {"date", [](TapeRecord& t) { t.DateRecorded.Set("March  6, 1991"); }, true},
      {"noise reduction", [](TapeRecord& t) { t.NoiseReduction.Set("DBX"); }, true},
      {"bias", [](TapeRecord& t) { t.Bias.Set("Metal"); }, true},
      {"artist case", [](TapeRecord& t) { t.Artist.Set("ARTIST"); }, true},
      {"side A title", [](TapeRecord& t) { t.SideATitle.Set("Side A2"); }, true},
      {"side B title", [](TapeRecord& t) { t.SideBTitle.Set(""); }, true},
      {"last track of A", [](TapeRecord& t) { t.SideATracks[35].Set("Other"); }, true},
      {"first track of B", [](TapeRecord& t) { t.SideBTracks[0].Set("First of"); }, true},
      {"bytes after a length", [](TapeRecord& t) { t.Artist.chars[40] = 'x'; }, false},
      {"artist emptied", [](TapeRecord& t) { t.Artist.Set(""); }, false},
  };
  for (const Case& c : cases) {
    TapeRecord new_tape = old_tape;
    c.edit(new_tape);
    EXPECT_EQ(TapeChanged(new_tape, old_tape), c.changed) << c.what;
  }
}

TEST(TapeMessageTest, GivesTheProgramsTextForAnErrorInAColumn) {
  using enum TapeMessageColumn;
  struct Case {
    TapeMessageColumn column;
    int16_t error;
    std::string_view text;
  };
  const Case cases[] = {
      {Open, 9900, "Invalid path specified"},
      {Add, 9902, "The current directory is full"},
      {Open, 9903, ""},
      {Create, 9903, "File not found"},
      {Close, 9904, "Invalid file descriptor"},
      {Add, 9905, "Read request exceeded 655535 bytes"},
      {Create, 9906, "Write request exceeded 65535 bytes"},
      {Open, 10010, "Index file not properly closed last session"},
      {Create, 10010, ""},
      {Create, 10020, "Size of PageStack is less than 8"},
      {Open, 10030, "Not enough memory for Fileblock descriptor"},
      {Create, 10040, "Not enough memory for Fileblock descriptor"},
      {Open, 10040, ""},
      {Create, 10055, "Key length larger than 55"},
      {Open, 10060, "Number of keys exceeds 30 or unrecognized READ error"},
      {Close, 10080, "Fileblock not open"},
      {Create, 10100, "Not enough memory to allocate Fileblock"},
      {Add, 10100, ""},
      {Close, 10160, "Unable to close fileblock"},
      {Open, 10180, "Repair attempt of fileblock failed. Manual recovery required."},
      {Add, 10075, ""},
      {Open, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TapeMessage(c.column, c.error), c.text) << static_cast<int>(c.column) << " " << c.error;
}

}  // namespace
}  // namespace tapedb
