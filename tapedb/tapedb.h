// The tape database: how tapes are laid onto the engine. It owns the one
// open Fileblock, the parameters the tape files are made with, the three
// keys of a tape, and the record operations the screens use. Each operation
// keeps a record and its three index entries in step and undoes its own
// partial work when the engine fails half way. Every operation also reports
// through isam::IsamStatus; its messages and fatal ends go through the
// installed Reporter (tapedb/reporter.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "isam/isam.h"
#include "tapedb/reporter.h"
#include "tapedb/tape_record.h"

namespace tapedb {

// ---- The Fileblock and its creation parameters ----------------------------

// The open tape database; empty while none is open. Callers may use it
// directly only for engine calls that change nothing (UsedRecCount,
// ClearKey, NextKey, PrevKey, the browser's reads).
extern isam::Fileblock TapeFileblock;

inline constexpr int32_t TapeRecLen = static_cast<int32_t>(TapeRecordLength);
inline constexpr int16_t TapeKeyCount = 3;
inline constexpr uint8_t TapeKeyLen = 55;
// Key 1 artist, key 2 side A title, key 3 side B title; all allow duplicates.
inline constexpr int ArtistKey = 1;
inline constexpr int SideATitleKey = 2;
inline constexpr int SideBTitleKey = 3;

constexpr isam::KeyList MakeTapeKeys() {
  isam::KeyList keys{};
  for (int k = 1; k <= TapeKeyCount; ++k) keys[k] = {TapeKeyLen, 1};
  return keys;
}
inline constexpr isam::KeyList TapeKeys = MakeTapeKeys();

// The longest database base name; longer names are cut.
inline constexpr std::size_t MaxBaseNameLen = 8;

// ---- Keys and comparisons -------------------------------------------------

// Key k of a tape: 1 the artist with a-z upper-cased (nothing else changes),
// 2 the side A title, 3 the side B title as typed; "" for any other k.
std::string TapeKey(const TapeRecord& tape, int k);
// Turns key k's field characters, in place, into the key's: TapeKey for a
// field read straight from a record's bytes.
void MakeTapeKey(int k, std::span<char> characters);
// True when `search` occurs in the tape's artist with a-z upper-cased. The
// search text is not changed; an empty one matches every non-empty artist.
bool TapeMatchesArtist(const TapeRecord& tape, std::string_view search);
// True when the two differ (DeletedLink, then every text as a string) and
// the new artist is not empty.
bool TapeChanged(const TapeRecord& new_tape, const TapeRecord& old_tape);

// ---- Opening and closing --------------------------------------------------

// Reserves the engine's page cache keeping `bytes_to_keep_free` free.
// Returns only on success; otherwise ends the program after its message.
void InitTapeCache(uint32_t bytes_to_keep_free);
// As above, keeping half of the free heap free (as start-up does).
void InitTapeCache();

// Open or make TapeFileblock under `name` (cut to 8 characters). They write
// nothing; true when TapeFileblock is open.
bool OpenTapeFiles(std::string_view name);
bool CreateTapeFiles(std::string_view name);

// Opens the database `name`, creating it when its files are missing,
// finishing a rebuild that was cut short and repairing one that was not
// closed properly. Returns only with TapeFileblock open; otherwise ends the
// program after its messages.
void OpenTapeDatabase(std::string_view name);
// As OpenTapeDatabase, but a database that can neither be opened nor
// created (after its messages) gives false, with TapeFileblock empty,
// instead of ending the program. A failed repair still ends it.
bool TryOpenTapeDatabase(std::string_view name);

// Whether the open, create or rebuild that just failed met the database
// held by another program (another copy of Sondrix, or a tool on its
// files): nothing in the files was changed. The tape layer holds the
// database from before its first open or make to its last close
// (tapedb/tape_hold.h), through its rebuilds and reopens.
bool DatabaseInUse();

// Closes TapeFileblock; on failure writes its message and returns false.
// The database is let go of, or kept held for the rebuild or the reopen
// that follows, so that no other program gets in between.
enum class AfterClose { LetGo, KeepHeld };
bool CloseTapeDatabase(AfterClose after = AfterClose::LetGo);

// What the open says of a save file beside the database `name` that no
// rebuild of it left (isam::SaveFile::Foreign).
std::vector<std::string> ForeignSaveFileLines(std::string_view name);

// Packs the closed database `name` and rebuilds its indexes from the data.
// Returns on success, or untouched (after a line that says so) when a save
// file that no rebuild left lies beside it; otherwise ends the program
// after its message.
void RebuildTapeDatabase(std::string_view name);

// ---- Record operations ----------------------------------------------------

// Stores a new tape with its three keys. False when nothing was stored;
// else `rec_num`, when given, receives the tape's record number.
bool AddTape(const TapeRecord& tape, int32_t* rec_num = nullptr);
// Rewrites record `rec_num` (read as `old_tape`) as `new_tape` and brings the
// changed keys in step. False (and the old tape in place) when nothing was
// changed, the new artist is empty, or the engine failed.
bool UpdateTape(const TapeRecord& new_tape, const TapeRecord& old_tape, int32_t rec_num);
// Deletes record `rec_num` (read as `tape`) and its keys. False (and all of
// it still there) when the tape is not live or the engine failed.
bool DeleteTape(const TapeRecord& tape, int32_t rec_num);

// Steps index k from its current position to the next tape whose artist
// holds `search`. On success `tape` holds it, `rec_num` its number and
// `search` the key just read. On failure writes the engine's message
// (also when it runs past the last key) and returns false.
bool FindNextTape(TapeRecord& tape, int k, int32_t& rec_num, std::string& search);

// ---- Imports ---------------------------------------------------------------
// Tapes added as one import become the database's together or not at all.

// Before the first AddTape of an import of at most `count` tapes. False,
// with nothing changed, when the import cannot be marked.
bool BeginTapeImport(std::size_t count);
// Once every tape of the import is added (or every one taken back): they
// stay, whatever stops the process after. False when it fails.
bool CommitTapeImport();
// For an import whose tapes could not all be taken back: the database is
// closed marked for repair and the next open takes the import's tapes out.
void AbandonTapeImport();
// Before the open of `name`: the tapes of an import that was cut short are
// taken out again, with a line that says so. False, after the engine's
// message, when that fails.
bool UndoCutShortTapeImport(std::string_view name);

// An import into a database that has never held a tape goes in at once,
// between BeginTapeImport and CommitTapeImport: the tapes appended, then
// the three indexes built from their sorted keys. None of it is the
// database's before the commit that follows Finish; Cancel takes it all out.
bool CanBulkImportTapes();
class BulkTapeImport {
 public:
  BulkTapeImport() : load_(TapeFileblock) {}
  // False, with the engine's error in IsamStatus, when it cannot be written.
  bool Add(const TapeRecord& tape, int32_t& rec_num);
  bool Finish();
  bool Cancel();

 private:
  isam::BulkLoad load_;
};

// ---- Messages -------------------------------------------------------------

// The columns of the program's own message table.
enum class TapeMessageColumn { Open, Create, Close, Add };
// The program's text for an engine error in a column; "" where it has none.
std::string_view TapeMessage(TapeMessageColumn column, int16_t error);

}  // namespace tapedb
