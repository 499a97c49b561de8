// "Update a record" and "Delete an existing record" in the whole program:
// the prompt, the tapes offered one at a time, and the files afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/tests/sondrix_session.h"

namespace {

using recordstest::SondrixSession;
using recordstest::TapeOf;
using testsupport::FKey;

class TapeSearch : public SondrixSession {
 protected:
  void SetUp() override {
    MakeDatabase({
        TapeOf("The Beatles", "Abbey Road", "Let It Be"),    // 1
        TapeOf("Beach Boys", "Pet Sounds", "Smiley Smile"),  // 2
        TapeOf("Bob Marley", "Exodus", "Kaya"),              // 3
        TapeOf("the beatles", "Revolver", "Rubber Soul"),    // 4
    });
  }

  // Chooses the command and waits for its prompt.
  void OpenPrompt(char letter) {
    Choose(letter);
    ASSERT_TRUE(T().Appears("Name of Artist"));
    ASSERT_TRUE(T().WaitForQuiet());
  }
  // Types the piece of the artist and starts the search with F2, or with a
  // click on "<F2>" (the monochrome terminal's F2 is not the emulator's).
  void Search(char letter, std::string_view piece, bool click = false) {
    OpenPrompt(letter);
    T().Type(piece);
    if (click) {
      T().Click(15, 18);
    } else {
      T().Key(FKey(2));
    }
  }

  // The artist and side A title on offer, "" while nothing is offered.
  std::string OfferShown() {
    if (T().Text(6, 10, 8) != "Artist: ") return "";
    return Trimmed(T().Text(14, 10, 55)) + " / " + Trimmed(T().Text(20, 12, 55));
  }
  static std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Waits until this tape is on offer.
  ::testing::AssertionResult Offers(const std::string& offer) {
    if (T().WaitFor([&] { return OfferShown() == offer; }) && T().WaitForQuiet()) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << offer << "\" is not offered\n" << T().Dump();
  }
  void Answer(char32_t key) { T().Char(key); }
  ::testing::AssertionResult NoMatchFound() {
    if (!T().WaitForText("NO MATCH FOUND")) return ::testing::AssertionFailure() << T().Dump();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(TapeSearch, PromptTextsInBothWordings) {
  StartAtMenu();
  OpenPrompt('U');
  ExpectTexts({
      {4, 7, "In order to edit the database, you must know at least a portion of the"},
      {4, 8, "artist's name. The name may be entered using either upper or lower case."},
      {4, 9, "Enter that name below."},
      {7, 13, "Name of Artist"},
  });
  EXPECT_EQ(T().Cursor(), std::make_pair(22, 13));
  EXPECT_EQ(T().AttrAt(22, 13), 0x1F);
  EXPECT_EQ(T().AttrAt(76, 13), 0x1F);
  ExpectTexts({
      {2, 6, "╔"},
      {79, 18, "╝"},
      {3, 18, " <F1>Help  <F2>Accept  <Esc>Quit "},
  });
  T().Key(FKey(1));
  ASSERT_TRUE(T().Appears("<F1>Index"));
  EXPECT_NE(T().Row(2).find("Name of Artist"), std::string::npos) << T().Dump();
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(T().WaitFor([&] { return !T().Contains("<F1>Index"); }));
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
  OpenPrompt('D');
  ExpectTexts({
      {4, 7, "In order to delete a record in the database, you must know at least a"},
      {4, 8, "portion of the artist's name. The name may be entered using either upper"},
      {4, 9, "or lower case. Enter that name below."},
  });
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
}

TEST_F(TapeSearch, LeavingThePromptSearchesNothing) {
  StartAtMenu();
  const std::string before = DatabaseFiles();
  const struct {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"Esc", [&] { T().Key(VTERM_KEY_ESCAPE); }},
      {"F4", [&] { T().Key(FKey(4)); }},
      {"<Esc>", [&] { T().Click(28, 18); }},
      {"right button", [&] { T().Click(40, 12, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPrompt(c.name[0] == 'r' ? 'D' : 'U');
    T().Type("beatles");
    c.leave();
    ASSERT_TRUE(BackAtMenu());
    EXPECT_FALSE(T().Contains("Record Search"));
  }
  ExpectNothingToPrint();
  Quit();
  EXPECT_EQ(DatabaseFiles(), before);
}

// Every tape whose artist holds the piece, in any case, in artist order;
// N to each ends in "NO MATCH FOUND" and changes nothing.
TEST_F(TapeSearch, OffersEveryMatchInArtistOrderAndNoToAllChangesNothing) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    StartAtMenu(mono ? "xterm-mono" : "xterm-256color");
    const std::string before = DatabaseFiles();
    Search('U', "bEa", mono);
    EXPECT_TRUE(Offers("Beach Boys / Pet Sounds"));
    ExpectTexts({
        {5, 7, "A record containing the following data matches your selection criteria."},
        {6, 14, "Side B Title: "},
        {20, 14, "Smiley Smile"},
        {5, 17, "Is this the record that you wish to edit? "},
        {4, 5, " Record Search "},
        {4, 19, " <Yes>  <No> "},
    });
    EXPECT_EQ(T().AttrAt(6, 10), mono ? 0x07 : 0x30) << T().DumpAttrs();
    EXPECT_EQ(T().AttrAt(14, 10), mono ? 0x0F : 0x3F);
    EXPECT_EQ(T().AttrAt(20, 12), mono ? 0x0F : 0x3F);
    EXPECT_EQ(T().AttrAt(5, 17), mono ? 0x07 : 0x30);
    if (!mono) {
      EXPECT_EQ(T().AttrAt(79, 10), 0x08) << "shadow";
    }
    // Only Y and N count: other keys and the right button are ignored.
    T().Char('x');
    T().Key(VTERM_KEY_ESCAPE);
    T().Key(VTERM_KEY_ENTER);
    T().Click(40, 12, 3);
    T().Click(40, 19);
    ASSERT_TRUE(T().WaitForQuiet());
    EXPECT_TRUE(Offers("Beach Boys / Pet Sounds"));
    Answer('n');
    EXPECT_TRUE(Offers("The Beatles / Abbey Road"));
    T().Click(13, 19);  // "<No>"
    EXPECT_TRUE(Offers("the beatles / Revolver"));
    Answer('N');
    ASSERT_TRUE(NoMatchFound());
    EXPECT_EQ(T().Find("NO MATCH FOUND"), std::make_optional(std::make_pair(34, 12)));
    // The monochrome terminal has no blinking: F0 shows as reverse video.
    EXPECT_EQ(T().AttrAt(34, 12), mono ? 0x70 : 0x9F);
    if (!mono) {
      EXPECT_TRUE(T().At(34, 12).blink);
    }
    ASSERT_TRUE(BackAtMenu());
    ExpectNothingToPrint();
    Quit();
    EXPECT_EQ(DatabaseFiles(), before);
  }
}

TEST_F(TapeSearch, NothingMatchingShowsNoMatchFound) {
  StartAtMenu();
  Search('D', "Beatlez");
  ASSERT_TRUE(NoMatchFound());
  ASSERT_TRUE(BackAtMenu());
  Quit();
  // The walk's end wrote its NextKey lines into the window, which cleared
  // them: they are not repeated on the normal terminal either.
  EXPECT_EQ(AfterTheScreen().find("NextKey"), std::string::npos) << AfterTheScreen();
}

// Y opens the form on exactly the tape offered; Esc there stores nothing,
// an accepted change is stored in it alone.
TEST_F(TapeSearch, YesEditsExactlyTheTapeOffered) {
  StartAtMenu();
  Search('U', "BEATLES");
  EXPECT_TRUE(Offers("The Beatles / Abbey Road"));
  Answer('N');
  EXPECT_TRUE(Offers("the beatles / Revolver"));
  T().Click(7, 19);  // "<Yes>"
  WaitForTapeForm();
  EXPECT_EQ(T().Text(21, 14, 12), "the beatles ");
  EXPECT_EQ(T().Text(21, 16, 9), "Revolver ");
  T().Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BackAtMenu());
  ExpectNothingToPrint();

  Search('U', "beat");
  EXPECT_TRUE(Offers("The Beatles / Abbey Road"));
  Answer('n');
  EXPECT_TRUE(Offers("the beatles / Revolver"));
  Answer('y');
  WaitForTapeForm();
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Key(FKey(5));
  T().Type("Help!");
  Accept();
  ASSERT_TRUE(BackAtMenu());
  Quit();

  tapedb::TapeRecord changed = TapeOf("the beatles", "Revolver", "Rubber Soul");
  changed.SideATitle.Set("Help!");
  EXPECT_EQ(recordstest::Bytes(StoredTape(4)), recordstest::Bytes(changed));
  EXPECT_EQ(StoredTape(1).SideATitle.View(), "Abbey Road");
  EXPECT_TRUE(IndexHolds("Help!"));
  EXPECT_FALSE(IndexHolds("Revolver"));
  EXPECT_TRUE(IndexHolds("Abbey Road"));
}

// A tape without an artist is not stored: the user who accepted it is told
// so, and the message goes with its pause.
TEST_F(TapeSearch, AnEditThatClearsTheArtistIsRefusedAndSaysSo) {
  StartAtMenu();
  const std::string before = DatabaseFiles();
  Search('U', "marley");
  EXPECT_TRUE(Offers("Bob Marley / Exodus"));
  Answer('y');
  WaitForTapeForm();
  for (int i = 0; i < 3; ++i) T().Key(VTERM_KEY_ENTER);
  T().Key(FKey(5));
  Accept();
  const std::string message = "Unable to update record";
  ASSERT_TRUE(T().WaitFor([&] { return T().Text(10, 12, static_cast<int>(message.size())) == message; })) << T().Dump();
  ASSERT_TRUE(BackAtMenu());
  EXPECT_TRUE(T().WaitFor([&] { return T().Text(10, 12, 16) == std::string(16, ' '); })) << T().Dump();
  Quit();
  EXPECT_EQ(DatabaseFiles(), before);
  EXPECT_EQ(AfterTheScreen().find(message), std::string::npos) << AfterTheScreen();
}

TEST_F(TapeSearch, YesDeletesExactlyTheTapeOffered) {
  StartAtMenu();
  Search('D', "e");
  EXPECT_TRUE(Offers("Beach Boys / Pet Sounds"));
  EXPECT_EQ(T().Text(5, 17, 44), "Is this the record that you wish to delete? ");
  Answer('n');
  EXPECT_TRUE(Offers("Bob Marley / Exodus"));
  Answer('Y');
  ASSERT_TRUE(BackAtMenu());
  ExpectNothingToPrint();
  Quit();
  EXPECT_EQ(DataHeaderField(0), 3) << "FirstFree: record 3 is on the deleted chain";
  EXPECT_EQ(DataHeaderField(4), 1) << "NumberFree";
  EXPECT_FALSE(IndexHolds("BOB MARLEY"));
  EXPECT_FALSE(IndexHolds("Exodus"));
  EXPECT_FALSE(IndexHolds("Kaya"));
  for (const int rec : {1, 2, 4}) EXPECT_EQ(StoredTape(rec).DeletedLink.Get(), 0) << rec;
  EXPECT_TRUE(IndexHolds("BEACH BOYS"));
}

// Two copies of one tape are both offered; a tape whose side titles are
// empty is found by its complete artist name.
class IdenticalTapes : public TapeSearch {
 protected:
  void SetUp() override {
    MakeDatabase({TapeOf("Abba", "Gold", "More Gold"), TapeOf("Queen", "", ""), TapeOf("Abba", "Gold", "More Gold")});
  }
};

// The two copies look the same on offer: that the second is offered shows
// in which record Y deletes.
TEST_F(IdenticalTapes, EveryCopyIsOfferedOnce) {
  StartAtMenu();
  // With nothing typed every tape with an artist is offered.
  Search('D', "");
  for (const char* offer : {"Abba / Gold", "Abba / Gold", "Queen / "}) {
    EXPECT_TRUE(Offers(offer));
    Answer('n');
  }
  ASSERT_TRUE(NoMatchFound());
  ASSERT_TRUE(BackAtMenu());
  Search('D', "abba");
  EXPECT_TRUE(Offers("Abba / Gold"));
  Answer('n');
  Answer('y');
  ASSERT_TRUE(BackAtMenu());
  Search('D', "QUEEN");
  EXPECT_TRUE(Offers("Queen / "));
  Answer('y');
  ASSERT_TRUE(BackAtMenu());
  Quit();
  EXPECT_EQ(DataHeaderField(4), 2) << "NumberFree";
  EXPECT_EQ(DataHeaderField(0), 2) << "FirstFree: the tape without side titles, deleted last";
  EXPECT_EQ(StoredTape(2).DeletedLink.Get(), 3) << "then the second copy";
  EXPECT_EQ(StoredTape(1).DeletedLink.Get(), 0);
  EXPECT_TRUE(IndexHolds("ABBA"));
}

}  // namespace
