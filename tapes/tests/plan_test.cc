// plan and add on audio made at test time: the sides split and timed
// against hand-worked values, the margin, --break-after, the track lines at
// the record's 30 characters, folders, playlists and cue sheets, the fold of
// tag text, sources that are not audio, duplicates and the lock.
#include <cerrno>
#include <filesystem>

#include "platform/iofault.h"
#include "tapes/tests/tapes_fixture.h"
#include "tapes/tests/test_audio.h"
#include "tests/support/program_session.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class PlanTest : public TapesTest {
 protected:
  // An audio file `name` (a path in the test's folder) of `seconds`.
  std::string Audio(const std::string& name, int seconds, const Tags& tags = {}) {
    const std::filesystem::path path = dir_.File(name);
    std::filesystem::create_directories(path.parent_path());
    MakeAudio(path, seconds, tags);
    return name;
  }
  // A track titled as its file's stem, by the tape's artist.
  std::string Song(const std::string& name, int seconds) {
    return Audio(name, seconds, {std::filesystem::path(name).stem().string(), "Band"});
  }
  std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

constexpr int Min = 60;

TEST_F(PlanTest, SidesSplitWhereTheNextTrackWouldNotFit) {
  // C46: 23:00 a side. 6 + 7 + 8 = 21:00; the 3:00 after would make 24:00.
  const std::vector<std::string> songs = {Song("t1.flac", 6 * Min), Song("t2.flac", 7 * Min), Song("t3.flac", 8 * Min),
                                          Song("t4.flac", 3 * Min), Song("t5.flac", 5 * Min), Song("t6.flac", 4 * Min)};
  const ToolRun run = Tool(With({"plan", "--tape", "C46"}, songs));
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_EQ(run.out, "Side A\n"
                     "  1   6:00  t1\n"
                     "  2   7:00  t2\n"
                     "  3   8:00  t3\n"
                     "Side A 21:00 of 23:00, 2:00 left\n"
                     "\n"
                     "Side B\n"
                     "  4   3:00  t4\n"
                     "  5   5:00  t5\n"
                     "  6   4:00  t6\n"
                     "Side B 12:00 of 23:00, 11:00 left\n");
  EXPECT_EQ(run.err, "");
  // A track that ends exactly at the side's time is still on it.
  const ToolRun exact = Tool({"plan", "--tape", "C46", songs[0], songs[1], songs[2], Song("t7.flac", 2 * Min)});
  EXPECT_THAT(exact.out, HasSubstr("  4   2:00  t7\nSide A 23:00 of 23:00, 0:00 left\n")) << exact;
  // The whole tape in minutes; the turn by hand.
  const ToolRun minutes = Tool(With({"plan", "--tape", "75", "--break-after", "1"}, songs));
  EXPECT_THAT(minutes.out, HasSubstr("  1   6:00  t1\nSide A 6:00 of 37:30, 31:30 left\n\nSide B\n  2   7:00  t2\n"));
  EXPECT_THAT(minutes.out, HasSubstr("Side B 27:00 of 37:30, 10:30 left\n"));
}

TEST_F(PlanTest, ASideOverItsTimeIsWarnedOfWithinTheMarginAndRefusedBeyond) {
  Song("a.flac", 10 * Min);
  Song("b.flac", 11 * Min);
  Song("c40.flac", 2 * Min + 40);
  Song("c30.flac", 3 * Min + 30);
  Song("d.flac", 1 * Min);
  dir_.Write("over.m3u", "a.flac\nb.flac\nc30.flac\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string said;
  };
  const Case cases[] = {
      {{"--break-after", "3", "a.flac", "b.flac", "c40.flac", "d.flac"},
       0,
       "warning: Side A 23:40 of 23:00, 0:40 over (within the margin of 1:00)"},
      {{"--break-after", "3", "a.flac", "b.flac", "c30.flac", "d.flac"},
       1,
       "Side A 24:30 of 23:00, more than the margin of 1:00 over; these tracks do not fit: 3 c30 (3:30)"},
      {{"--margin", "2:00", "--break-after", "3", "a.flac", "b.flac", "c30.flac", "d.flac"},
       0,
       "warning: Side A 24:30 of 23:00, 1:30 over (within the margin of 2:00)"},
      {{"--margin", "0", "--break-after", "3", "a.flac", "b.flac", "c40.flac", "d.flac"},
       1,
       "Side A 23:40 of 23:00, more than the margin of 0:00 over; these tracks do not fit: 3 c40 (2:40)"},
      // Timed: side A takes a and b; side B runs to 25:30, b and d past 24:00.
      {{"a.flac", "b.flac", "c30.flac", "a.flac", "b.flac", "d.flac"},
       1,
       "Side B 25:30 of 23:00, more than the margin of 1:00 over; these tracks do not fit: 5 b (11:00); 6 d (1:00)"},
      // Each side its own source: each is held to its half.
      {{"--side-a", "d.flac", "--side-b", "over.m3u"},
       1,
       "Side B 24:30 of 23:00, more than the margin of 1:00 over; these tracks do not fit: 4 c30 (3:30)"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(With({"plan", "--tape", "C46"}, c.args));
    EXPECT_EQ(run.code, c.code) << c.said << run;
    EXPECT_THAT(run.err, HasSubstr(c.said)) << run;
    EXPECT_THAT(run.out, HasSubstr("\nSide B\n")) << "the sides are shown also when they do not fit";
  }
  const ToolRun add = Tool({"add", "--tape", "C46", "a.flac", "b.flac", "c30.flac", "a.flac", "b.flac", "d.flac"});
  EXPECT_EQ(add.code, 1);
  EXPECT_THAT(add.err, HasSubstr("nothing was added"));
  EXPECT_FALSE(dir_.Exists("SONDRIX.DAT"));
}

// Each track's line as add stores it, at the record's 30 characters.
TEST_F(PlanTest, TrackLinesAreTheTitleOrArtistAndTitleCutAtAWord) {
  struct Case {
    std::string title, artist;
    int seconds;
    bool times;
    std::string line;
  };
  const Case cases[] = {
      {"Song", "Band", 65, false, "Song"},
      {"Song", "Guest", 65, false, "Guest - Song"},
      {"Song", "", 65, false, "Song"},
      {"A title that runs well past the edge", "Band", 65, false, "A title that runs well past"},
      {"abcdefghij abcdefghij abcdefgh more", "Band", 65, false, "abcdefghij abcdefghij abcdefgh"},
      {"Supercalifragilisticexpialidocious", "Band", 65, false, "Supercalifragilisticexpialidoc"},
      {"Song", "Band", 65, true, "Song                      1:05"},
      {"abcdefghijklmnopqrstuvwxy", "Band", 65, true, "abcdefghijklmnopqrstuvwxy 1:05"},
      {"abcdefghij abcdefghij abcd", "Band", 65, true, "abcdefghij abcdefghij     1:05"},
      {"abcdefghijklmnopqrstuvwxyz", "Band", 65, true, "abcdefghijklmnopqrstuvwxy 1:05"},
      {"Long one", "Guest", 10 * Min + 2, true, "Guest - Long one         10:02"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = Audio("t" + std::to_string(++n) + ".flac", c.seconds, {c.title, c.artist});
    std::vector<std::string> args = {"add", "--tape", "C90", "--artist", "Band", "--dry-run", file};
    if (c.times) args.push_back("--times");
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.code, 0) << run;
    EXPECT_LE(c.line.size(), 30u);
    EXPECT_THAT(run.out, HasSubstr("\nA1: " + c.line + "\n")) << c.title << run;
  }
  EXPECT_FALSE(dir_.Exists("SONDRIX.DAT")) << "a dry run makes no database";
}

TEST_F(PlanTest, EachFormatGivesItsTagsAndLength) {
  for (const std::string format : {"flac", "ogg", "opus", "mp3", "wav"}) {
    const std::string file = Audio("song." + format, 7, {"In " + format, "Band", "Album", "", 3});
    const ToolRun run = Tool({"add", "--no-timing", "--dry-run", "--times", file});
    EXPECT_EQ(run.code, 0) << run;
    EXPECT_THAT(run.out, HasSubstr("Artist: Band\nSideATitle: Album\n")) << format << run;
    EXPECT_THAT(run.out, HasSubstr("\nA1: In " + format)) << format << run;
    EXPECT_THAT(run.out, HasSubstr("0:07\n")) << format << run;
  }
}

TEST_F(PlanTest, AFolderIsOrderedByDiscAndTrackNumberThenByName) {
  Audio("album/a.flac", 3, {"Third", "Band", "", "", 3});
  Audio("album/b.wav", 1, {"First", "Band", "", "", 1});
  Audio("album/c.flac", 4, {"Second disc", "Band", "", "", 1, 2});
  Audio("album/d.flac", 6, {"Untagged d"});
  Audio("album/0.flac", 5, {"Untagged 0"});
  Audio("album/e.ogg", 2, {"Second", "Band", "", "", 2});
  Audio("album/sub/x.opus", 2, {"Below", "Band"});
  dir_.Write("album/cover.txt", "not a track");
  const ToolRun run = Tool({"plan", "--no-timing", "--break-after", "6", "album"});
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_EQ(run.out, "Side A\n"
                     "  1   0:01  Band - First\n"
                     "  2   0:02  Band - Second\n"
                     "  3   0:03  Band - Third\n"
                     "  4   0:04  Band - Second disc\n"
                     "  5   0:05  Untagged 0\n"
                     "  6   0:06  Untagged d\n"
                     "Side A 0:21\n"
                     "\n"
                     "Side B\n"
                     "Side B 0:00\n");
  const ToolRun deep = Tool({"plan", "--no-timing", "--recursive", "--break-after", "6", "album"});
  EXPECT_THAT(deep.out, HasSubstr("Side B\n  7   0:02  Band - Below\n")) << deep;
}

TEST_F(PlanTest, APlaylistNamesItsFilesFromItsOwnFolder) {
  Song("music/one.flac", 60);
  Song("lists/near/two.flac", 120);
  const std::string three = dir_.File(Song("elsewhere/three.flac", 30));
  dir_.Write("lists/mix.m3u8", "\xEF\xBB\xBF#EXTM3U\r\n"
                               "#EXTINF:61,Band - One\r\n"
                               "../music/one.flac\r\n"
                               "near/two.flac\r\n"
                               "#EXTINF:200,Someone - Lost song\r\n"
                               "gone.flac\r\n" +
                                   three + "\r\n");
  const ToolRun run = Tool({"plan", "--tape", "C60", "lists/mix.m3u8"});
  EXPECT_EQ(run.code, 0) << run;
  // A file that is there gives its own length; #EXTINF stands in for one that is not.
  EXPECT_THAT(run.out, HasSubstr("  1   1:00  Band - one\n"
                                 "  2   2:00  Band - two\n"
                                 "  3   3:20  Someone - Lost song\n"
                                 "  4   0:30  Band - three\n"
                                 "Side A 6:50 of 30:00, 23:10 left\n"));
  EXPECT_THAT(run.err, HasSubstr("lists/mix.m3u8:6: gone.flac: not found; its #EXTINF line stands in for it"));
  // Without #EXTINF the length of a missing file is unknown: the timing stops.
  dir_.Write("lists/bare.m3u", "../music/one.flac\nmissing.flac\n");
  const ToolRun bare = Tool({"plan", "--tape", "C60", "lists/bare.m3u"});
  EXPECT_EQ(bare.code, 1);
  EXPECT_THAT(bare.err, HasSubstr("lists/bare.m3u:2: missing.flac: not found, and no #EXTINF line gives its length"));
  EXPECT_THAT(bare.err, HasSubstr("give --no-timing"));
  // A plain m3u may be Latin-1; a playlist that leads back to itself is refused.
  dir_.Write("lists/old.m3u", "#EXTINF:90,Bj\xF6rk - J\xF3ga\nnot-here.flac\nloop.m3u8\n");
  EXPECT_THAT(Tool({"plan", "--tape", "C60", "lists/old.m3u"}).err, HasSubstr("lists/old.m3u:2: not-here.flac"));
  dir_.Write("lists/loop.m3u8", "../music/one.flac\nold.m3u\n");
  const ToolRun loop = Tool({"plan", "--tape", "C60", "lists/old.m3u"});
  EXPECT_EQ(loop.code, 1);
  EXPECT_THAT(loop.err, HasSubstr("lists/old.m3u:3: loop.m3u8:2: old.m3u: a playlist that names itself"));
  dir_.Write("lists/loop.m3u8", "../music/one.flac\n");
  const ToolRun old = Tool({"add", "--tape", "C60", "--dry-run", "--artist", "Band", "lists/old.m3u"});
  EXPECT_THAT(old.out, HasSubstr("A1: Björk - Jóga\nA2: one\n")) << old;
  const ToolRun untimed = Tool({"plan", "--no-timing", "lists/bare.m3u"});
  EXPECT_EQ(untimed.code, 0) << untimed;
  EXPECT_THAT(untimed.out, HasSubstr("Side B\n  2   ?:??  missing\nSide B 0:00, 1 track of unknown length\n"));
}

TEST_F(PlanTest, ACueSheetsLastTrackRunsToTheEndOfItsFile) {
  Audio("whole.flac", 10 * Min);
  dir_.Write("album.cue", "PERFORMER \"The Cuers\"\n"
                          "TITLE \"Cue Album\"\n"
                          "FILE \"whole.flac\" WAVE\n"
                          "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    PERFORMER \"Guest\"\n"
                          "    INDEX 00 02:58:00\n    INDEX 01 03:00:00\n"
                          "  TRACK 03 AUDIO\n    TITLE \"Third\"\n    INDEX 01 07:30:00\n");
  const ToolRun run = Tool({"add", "--tape", "C46", "--times", "--dry-run", "album.cue"});
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_THAT(run.out, HasSubstr("Artist: The Cuers\nSideATitle: Cue Album\nSideBTitle: \n"
                                 "A1: First                     3:00\n"
                                 "A2: Guest - Second            4:30\n"
                                 "A3: Third                     2:30\n"));
  dir_.Write("gone.cue", "FILE \"gone.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  const ToolRun gone = Tool({"plan", "--tape", "C46", "gone.cue"});
  EXPECT_EQ(gone.code, 1);
  EXPECT_THAT(gone.err, HasSubstr("gone.cue: track 1: gone.flac: No such file or directory"));
}

TEST_F(PlanTest, TagTextIsFoldedIntoTheCodePageAndNoted) {
  Audio("city.flac", 60, {"Gdańsk", "Band", "Café", ""});
  const ToolRun run = Tool({"add", "--tape", "C46", "city.flac"});
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_THAT(run.err, HasSubstr("city.flac: A1: \"Gdańsk\" stored as \"Gdansk\""));
  EXPECT_THAT(run.err, Not(HasSubstr("Café")));  // the code page holds é as it is
  const ToolRun exported = Tool({"export"});
  EXPECT_THAT(exported.out, HasSubstr(",Band,Café,,Gdansk,"));
  // A character with no form in the code page refuses the tape.
  Audio("note.flac", 60, {"♪ Tune", "Band"});
  const std::string before = Files();
  const ToolRun refused = Tool({"add", "--tape", "C46", "--artist", "Other", "note.flac"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_THAT(refused.err, HasSubstr("note.flac: A1: \"♪\" (U+266A) has no form in code page 437"));
  EXPECT_THAT(refused.err, HasSubstr("nothing was added"));
  Audio("tab.flac", 60, {"Tab\there", "Band"});
  EXPECT_THAT(Tool({"add", "--tape", "C46", "tab.flac"}).err,
              HasSubstr("tab.flac: A1: the control character U+0009 has no form in code page 437"));
  EXPECT_EQ(Files(), before);
}

TEST_F(PlanTest, AFileThatIsNotAudioIsNamedAndNothingIsAdded) {
  Song("good.flac", 60);
  dir_.Write("fake.flac", "this is not FLAC");
  dir_.Write("notes.txt", "nor this");
  dir_.Write("mix.m3u", "good.flac\nnotes.txt\n");
  struct Case {
    std::string source, said;
  };
  const Case cases[] = {
      {"fake.flac", "fake.flac: not an audio file"},
      {"notes.txt", "notes.txt: not an audio file"},
      {"mix.m3u", "mix.m3u:2: notes.txt: not an audio file"},
      {"nowhere.flac", "nowhere.flac: No such file or directory"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool({"add", "--tape", "C60", "good.flac", c.source});
    EXPECT_EQ(run.code, 1) << run;
    EXPECT_THAT(run.err, HasSubstr(c.said)) << run;
    EXPECT_THAT(run.err, HasSubstr("nothing was added")) << run;
  }
  EXPECT_FALSE(dir_.Exists("SONDRIX.DAT"));
}

// A dry run changes nothing, not even to repair a database left open; it
// still finds the tape stored.
TEST_F(PlanTest, AddDryRunOnADatabaseLeftOpenChangesNothing) {
  Audio("1.flac", 60, {"One", "Band", "Album", "Band", 1});
  const std::vector<std::string> args = {"add", "--tape", "C60", "1.flac"};
  ASSERT_EQ(Tool(args).code, 0);
  std::string data = dir_.Read("SONDRIX.DAT");
  data[20] = 1;  // the InUse byte of a program killed after a change
  dir_.Write("SONDRIX.DAT", data);
  const std::string before = Files();
  const ToolRun same = Tool(With(args, {"--dry-run"}));
  EXPECT_EQ(same.code, 1) << same;
  EXPECT_THAT(same.err, HasSubstr("the same tape as record 1 of the database; nothing was added")) << same;
  EXPECT_THAT(same.err, HasSubstr("SONDRIX: was not closed properly; compared with its tapes as they are")) << same;
  EXPECT_THAT(same.err, Not(HasSubstr("repairing it"))) << same;
  const ToolRun other = Tool({"add", "--tape", "C60", "--artist", "Other", "--dry-run", "1.flac"});
  EXPECT_EQ(other.code, 0) << other;
  EXPECT_THAT(other.out, HasSubstr("would add to SONDRIX:\n"));
  EXPECT_EQ(Files(), before);
  EXPECT_FALSE(dir_.Exists("SONDRIX.SAV"));
  EXPECT_EQ(Tool({"export"}).code, 0) << "the repair, for the fixture's check";
}

TEST_F(PlanTest, AddStoresTheTapeOnceThroughTheTapeLayer) {
  Audio("a/1.flac", 60, {"One", "Band", "Album A", "Band", 1});
  Audio("a/2.flac", 60, {"Two", "Guest", "Album A", "Band", 2});
  Audio("b/1.flac", 60, {"Three", "Band", "Album B", "Band", 1});
  const std::vector<std::string> args = {"add", "--tape", "C60", "--side-a", "a", "--side-b", "b"};
  const ToolRun run = Tool(args);
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_THAT(run.out, HasSubstr("added to SONDRIX as record 1: Band / Album A / Album B"));
  const ToolRun found = Tool({"find", "guest"});
  EXPECT_THAT(found.out, HasSubstr("Band | Album A / Album B"));
  for (const std::vector<std::string>& second : {args, With(args, {"--dry-run"})}) {
    const ToolRun again = Tool(second);
    EXPECT_EQ(again.code, 1) << again;
    EXPECT_THAT(again.err, HasSubstr("the same tape as record 1 of the database; nothing was added")) << again;
  }
  // The form's fields by option; new-tape values when left out.
  const ToolRun fields = Tool(With(args, {"--date", "May 1989", "--bias", "Metal", "--side-b-title", "Other"}));
  EXPECT_EQ(fields.code, 0) << fields;
  const ToolRun exported = Tool({"export"});
  EXPECT_THAT(exported.out, HasSubstr("\nMay 1989,Yes,Metal,Band,Album A,Other,One,Guest - Two,"));
  struct Case {
    std::vector<std::string> more;
    std::string said;
  };
  const Case cases[] = {
      {{"--bias", "Iron"}, "--bias: \"Iron\" is not a bias of the program's list"},
      {{"--noise-reduction", "dolby"}, "--noise-reduction: \"dolby\" is not a noise reduction"},
      {{"--date", "The nineteenth of May"}, "--date: 21 characters, at most 18"},
  };
  const std::string before = Files();
  for (const Case& c : cases) {
    const ToolRun bad = Tool(With(args, c.more));
    EXPECT_EQ(bad.code, 1) << bad;
    EXPECT_THAT(bad.err, HasSubstr(c.said)) << bad;
  }
  // Without a shared album artist the tape's must be given.
  Audio("odd.flac", 60, {"Odd", "Someone"});
  const ToolRun mixed = Tool({"add", "--tape", "C60", "a/2.flac", "odd.flac", "--times"});
  EXPECT_THAT(mixed.err, HasSubstr("the tracks share no album artist; give the tape's with --artist")) << mixed;
  EXPECT_EQ(Files(), before);
}

// Every call that needs new space on the disk fails from the k-th on: the
// tape layer's add takes back its part, and add says nothing was added.
TEST_F(PlanTest, AFullDiskLeavesTheDatabaseAsItWas) {
  // A full root page (62 items) in each index: the new tape's keys split all three.
  std::vector<tapedb::TapeRecord> stored;
  for (int i = 0; i < 62; ++i) stored.push_back(TapeOf("Stored " + std::to_string(i), "A", "B"));
  Song("a.flac", 60);
  std::size_t refused = 0;
  for (uint32_t k = 1;; ++k) {
    for (const char* extension : {".DAT", ".IX", ".JNL"})
      std::filesystem::remove(dir_.File(std::string("SONDRIX") + extension));
    MakeDatabase(stored);
    const std::string before = Tool({"export"}).out;
    platform::RecordIo(true);
    platform::FailDiskFrom(k, ENOSPC);
    const ToolRun run = Tool({"add", "--tape", "C60", "a.flac"});
    const bool struck = platform::DiskCallsCounted() >= k;
    platform::RecordIo(false);
    if (!struck) {
      EXPECT_EQ(run.code, 0) << run;
      break;
    }
    EXPECT_EQ(run.code, 1) << "k " << k << run;
    if (run.err.find("could not be added") != std::string::npos) {
      ++refused;
      EXPECT_THAT(run.err, HasSubstr("; nothing was added")) << "k " << k << run;
    }
    EXPECT_EQ(Tool({"export"}).out, before) << "k " << k;
    const ToolRun check = Tool({"check"});
    EXPECT_EQ(check.code, 0) << "k " << k << check;
    if (HasFailure()) break;
  }
  EXPECT_GE(refused, 2u);  // the record and a new index page
}

TEST_F(PlanTest, MoreThanThirtySixTracksASideAreRefused) {
  std::vector<std::string> songs;
  for (int i = 0; i < 38; ++i) songs.push_back(Song("s" + std::to_string(i) + ".flac", 1));
  const ToolRun run = Tool(With({"add", "--no-timing", "--break-after", "37"}, songs));
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("Side A: 37 tracks, at most 36 a side"));
  EXPECT_EQ(Tool(With({"add", "--no-timing", "--break-after", "36"}, songs)).code, 0);
}

TEST_F(PlanTest, TheOptionsThatDoNotGoTogetherAreBadUsage) {
  Song("a.flac", 60);
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"plan", "a.flac"}, "give --tape C46|C60|C90|C120|MINUTES, or --no-timing"},
      {{"plan", "--tape", "C100", "a.flac"}, "--tape is C46, C60, C90, C120 or the tape's minutes"},
      {{"plan", "--tape", "C60"}, "SOURCE is needed"},
      {{"plan", "--tape", "C60", "--margin", "1:5", "a.flac"}, "--margin is M:SS or whole minutes"},
      {{"plan", "--tape", "C60", "--break-after", "0", "a.flac"}, "--break-after is a track's number"},
      {{"add", "--tape", "C60", "--side-a", "a.flac", "a.flac"}, "not both"},
      {{"add", "--tape", "C60", "--side-a", "a.flac", "--break-after", "1"}, "--break-after goes with"},
      {{"add", "--tape", "C60", "--database", "TOOLONGNAME", "a.flac"}, "at most 8 characters"},
      {{"plan", "--tape", "C60", "--times", "a.flac"}, "unknown option: --times"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.code, 2) << run;
    EXPECT_THAT(run.err, HasSubstr(c.said)) << run;
  }
  const ToolRun beyond = Tool({"plan", "--tape", "C60", "--break-after", "2", "a.flac"});
  EXPECT_EQ(beyond.code, 1);
  EXPECT_THAT(beyond.err, HasSubstr("--break-after 2: the sources hold 1 track"));
}

TEST_F(PlanTest, NothingIsAddedWhileTheProgramHasTheDatabaseOpen) {
  MakeDatabase({TapeOf("Held")});
  Song("a.flac", 60);
  testsupport::ProgramSession session(dir_);
  ASSERT_TRUE(session.StartAtMenu());
  const std::string before = Files();
  const ToolRun run = Tool({"add", "--tape", "C60", "a.flac"});
  EXPECT_EQ(run.code, 1) << run;
  EXPECT_THAT(run.err, HasSubstr("SONDRIX: in use by another program; nothing was changed"));
  EXPECT_EQ(Files(), before);
  ASSERT_TRUE(session.Quit());
  EXPECT_EQ(Tool({"add", "--tape", "C60", "a.flac"}).code, 0);
}

}  // namespace
}  // namespace tapes::test
