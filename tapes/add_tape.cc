// add: the planned tape as one new record, stored through the tape layer's
// add (its keys, the lock, its undo) as import stores a tape. The texts of
// tags are UTF-8; each is folded into code page 437 and the folded ones are
// noted, a character with no fold refuses the tape.
#include <unistd.h>
#include <cstdio>

#include "isam/isam.h"
#include "platform/codepage.h"
#include "platform/dosname.h"
#include "platform/text_fold.h"
#include "tapedb/tapedb.h"
#include "tapes/plan.h"
#include "tapes/tape_columns.h"

namespace tapes {
namespace {

using tapedb::TapeRecord;

constexpr int Failed = 1;
constexpr std::size_t ArtistColumn = 3, SideTitleColumn = 4;  // SideBTitle follows
constexpr std::size_t NoiseReductionColumn = 1, BiasColumn = 2;
// A title is cut at a blank this near the record's width, else at the width.
constexpr std::size_t NearWord = 8;

std::string CutAtWord(std::string text, std::size_t width) {
  if (text.size() <= width) return text;
  // A blank just past the width ends a word that fits whole.
  const std::size_t blank = text.rfind(' ', width);
  text.resize(blank != std::string::npos && blank > 0 && blank + NearWord >= width ? blank : width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class TapeBuilder {
 public:
  TapeBuilder(const std::string& who, const Streams& io) : who_(who), io_(io) { tapedb::MakeBlankTape(tape_); }

  // The code page text of a UTF-8 one, noted when folded; nothing (after
  // saying why) when a character has no fold.
  std::optional<std::string> Fold(const std::string& source, std::size_t column, const std::string& utf8) {
    const platform::FoldedText folded = platform::FoldUtf8ToCodePage(utf8);
    const std::string field = source + ": " + Columns()[column].name + ": ";
    if (folded.refused) {
      const char32_t c = folded.refused_char;
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      // A control character is named by its number alone: printed, it would act.
      std::string glyph;
      if (c >= 0x20 && (c < 0x7F || c >= 0xA0)) platform::AppendUtf8(glyph, c);
      io_.err << who_ << field << (glyph.empty() ? "the control character " : "\"" + glyph + "\" (") << code
              << (glyph.empty() ? "" : ")") << " has no form in code page 437\n";
      ok_ = false;
      return std::nullopt;
    }
    if (folded.folded)
      notes_.push_back(field + "\"" + utf8 + "\" stored as \"" + platform::Cp437ToUtf8(folded.text) + "\"");
    return folded.text;
  }

  // A text of tags or options, folded and cut at a word to the column.
  void SetText(const std::string& source, std::size_t column, const std::string& utf8) {
    if (const auto cp437 = Fold(source, column, utf8))
      SetColumnText(tape_, column, CutAtWord(*cp437, Columns()[column].capacity));
  }

  // A field the user gives whole: refused when it does not fit or is not
  // one of the field's choices.
  void SetWhole(const std::string& option, std::size_t column, const std::string& utf8) {
    const std::string reason = SetColumn(tape_, column, utf8);
    if (reason.empty()) return;
    io_.err << who_ << option << ": " << reason << '\n';
    ok_ = false;
  }

  // The track's line, with its time right-aligned at the end when `times`.
  void SetTrack(const AudioTrack& track, std::size_t column, const std::string& artist, bool times) {
    const auto line = Fold(track.source, column, TrackLine(track, artist));
    if (!line) return;
    const std::size_t width = tapedb::TrackTitle::Capacity;
    if (!times || !track.seconds) return SetColumnText(tape_, column, CutAtWord(*line, width));
    const std::string time = MinutesSeconds(*track.seconds);
    std::string text = CutAtWord(*line, width - time.size() - 1);
    text.resize(width - time.size(), ' ');
    SetColumnText(tape_, column, text + time);
  }

  bool Ok() const { return ok_; }
  const TapeRecord& Tape() const { return tape_; }
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  std::string who_;
  const Streams& io_;
  TapeRecord tape_;
  bool ok_ = true;
  std::vector<std::string> notes_;
};

// The album all the side's tracks share; empty when they do not.
std::string SharedAlbum(const std::vector<AudioTrack>& tracks, std::size_t begin, std::size_t end) {
  if (begin == end) return {};
  for (std::size_t i = begin; i < end; ++i)
    if (tracks[i].album != tracks[begin].album) return {};
  return tracks[begin].album;
}

std::optional<TapeRecord> BuildTape(const PlanOptions& options, const LaidTracks& laid, const std::string& who,
                                    const Streams& io) {
  TapeBuilder builder(who, io);
  if (laid.artist.empty()) {
    io.err << who << "the tracks share no album artist; give the tape's with --artist\n";
    return std::nullopt;
  }
  builder.SetText(options.artist ? "--artist" : laid.tracks.front().source, ArtistColumn, laid.artist);
  const std::size_t bounds[] = {0, laid.turn, laid.tracks.size()};
  const std::optional<std::string>* titles[] = {&options.side_a_title, &options.side_b_title};
  for (int side = 0; side < 2; ++side) {
    const std::optional<std::string>& given = *titles[side];
    if (given) {
      builder.SetText(side == 0 ? "--side-a-title" : "--side-b-title", SideTitleColumn + side, *given);
    } else if (const std::string album = SharedAlbum(laid.tracks, bounds[side], bounds[side + 1]); !album.empty()) {
      builder.SetText(laid.tracks[bounds[side]].source, SideTitleColumn + side, album);
    }
    for (std::size_t i = bounds[side]; i < bounds[side + 1]; ++i)
      builder.SetTrack(laid.tracks[i], TrackColumn(side, i - bounds[side]), laid.artist, options.times);
  }
  if (options.date) builder.SetWhole("--date", 0, *options.date);
  if (options.noise_reduction) builder.SetWhole("--noise-reduction", NoiseReductionColumn, *options.noise_reduction);
  if (options.bias) builder.SetWhole("--bias", BiasColumn, *options.bias);
  if (!builder.Ok()) return std::nullopt;
  for (const std::string& note : builder.Notes()) io.err << who << note << '\n';
  return builder.Tape();
}

// The stored tape equal in every field to `tape`: for an add, found by its
// artist key through the engine, which has the database open to add; for a
// dry run, which may read a database it could not open, among the files.
std::optional<int32_t> StoredEqual(const TapeRecord& tape, CommandDatabase& db, bool dry_run) {
  TapeRecord stored;
  if (dry_run) {
    const DatabaseFiles& files = db.Files();
    const auto header = files.Header();  // none in a file cut within it
    const int64_t last = header ? std::min<int64_t>(header->num_rec, files.TapeSlots()) : 0;
    for (int32_t n = 1; n <= last; ++n) {
      if (!files.IsLive(n)) continue;
      files.ReadTape(n, stored);
      if (!tapedb::TapeChanged(tape, stored)) return n;
    }
    return std::nullopt;
  }
  const std::string key = tapedb::TapeKey(tape, tapedb::ArtistKey);
  std::string found = key;
  int32_t rec_num = 0;
  isam::SearchKey(tapedb::TapeFileblock, tapedb::ArtistKey, rec_num, found);
  while (isam::IsamStatus.Ok && found == key) {
    isam::GetRec(tapedb::TapeFileblock, rec_num, &stored);
    if (isam::IsamStatus.Ok && !tapedb::TapeChanged(tape, stored)) return rec_num;
    isam::NextKey(tapedb::TapeFileblock, tapedb::ArtistKey, rec_num, found);
  }
  return std::nullopt;
}

void Show(const TapeRecord& tape, std::ostream& out) {
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    const std::string text = ColumnUtf8(tape, c);
    if (c < HeadColumnCount || !text.empty()) out << Columns()[c].name << ": " << text << '\n';
  }
}

std::string Describe(const TapeRecord& tape) {
  return ColumnUtf8(tape, ArtistColumn) + " / " + ColumnUtf8(tape, SideTitleColumn) + " / " +
         ColumnUtf8(tape, SideTitleColumn + 1);
}

}  // namespace

int AddPlannedTape(const PlanOptions& options, const DatabaseName& name, const Streams& io) {
  const std::string who = "sondrix-tapes add: ";
  const auto laid = LayTracks(options, "add", io);
  if (!laid) {
    io.err << who << "nothing was added\n";
    return Failed;
  }
  const auto tape = BuildTape(options, *laid, who, io);
  if (!tape) {
    io.err << who << "nothing was added\n";
    return Failed;
  }
  std::unique_ptr<CommandDatabase> db;
  if (!CommandDatabase::OpenToAdd(name, options.dry_run, who, io.err, db)) return Failed;
  if (const auto equal = db ? StoredEqual(*tape, *db, options.dry_run) : std::nullopt) {
    io.err << who << "the same tape as record " << *equal << " of the database; nothing was added\n";
    db->Close(io.err);
    return Failed;
  }
  if (options.dry_run) {
    io.out << "would add to " << name.shown << ":\n";
    Show(*tape, io.out);
    return db && !db->Close(io.err) ? Failed : 0;
  }
  int32_t rec_num = 0;
  const bool added = tapedb::AddTape(*tape, &rec_num);
  const int16_t error = isam::IsamStatus.Error;
  const bool closed = db->Close(io.err);
  if (!added) {
    io.err << who << "could not be added: " << error << " " << isam::IsamErrorMessage(error) << "; nothing was added\n";
    return Failed;
  }
  io.out << "added to " << name.shown << " as record " << rec_num << ": " << Describe(*tape) << '\n';
  return closed ? 0 : Failed;
}

}  // namespace tapes
