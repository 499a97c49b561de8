// Tape editing screens: the tape entry form, "Add a new record", the search
// by artist to update and delete, and the tape layer's reporter on screen.
#pragma once

#include <cstdint>

#include "isam/isam.h"
#include "tapedb/reporter.h"
#include "tapedb/tape_record.h"
#include "ui/entry.h"

namespace records {

using tapedb::TapeRecord;

// The tape layer's reporter for the screens: its lines on the current text
// window, its cursor and window calls on the screen. The program installs it
// at start-up (tapedb::SetReporter).
tapedb::Reporter& TapeScreenReporter();

// True when the user left an add, an edit or a search without saving.
// "Add a new record", the search operations and the main menu share it.
extern bool EditCancelled;

// ---- The tape entry form --------------------------------------------------

// Clears the current text window, builds, shows and runs the form on `tape`
// (edited in place) until the user accepts it (F2 or "<F2>", then Ok in the
// confirmation: kAccept) or leaves it (Esc, F4, the right button or
// "<Esc>": kQuit), then closes it. Ends the program (exit code 1) when the
// form cannot be made.
[[nodiscard]] ui::EntryOutcome RunTapeForm(TapeRecord& tape);

// "Add a new record": makes `tape` a blank tape dated today, runs the form
// on it (EditCancelled as its flag) and, when it was accepted, stores it.
void AddNewTape(TapeRecord& tape);

// ---- Search by artist to update and delete ---------------------------------

// "Update a record": asks for part of an artist's name, offers each tape
// whose artist holds it (any case) in artist order until one is taken with Y,
// runs the form on it in `tape` and stores the change. EditCancelled is false
// afterwards only when a tape was chosen, edited and accepted.
void EditTapeBySearch(TapeRecord& tape);
// "Delete an existing record": the same search; the tape taken with Y is
// deleted at once.
void DeleteTapeBySearch(TapeRecord& tape);

// ---- A store that failed ----------------------------------------------------

// After AddTape, UpdateTape or DeleteTape failed with `status` (the engine's
// IsamStatus): clears the current text window and writes at column 10,
// row 12 why, the program's own text for the error number where it has one,
// else the number and the engine's message; the message stays for about a
// second and is cleared again before the caller draws its next screen.
// UpdateTape also answers false when it had nothing to store: clear
// IsamStatus before the call and report only when it is no longer Ok.
void ReportStoreFailure(const isam::IsamStatusRecord& status);
// After UpdateTape of `tape` answered `stored` (IsamStatus cleared before
// the call): a failure as ReportStoreFailure; an edit that left the artist
// empty, which UpdateTape refuses with no engine error (a tape is found by
// its artist), as "Unable to update record" in the same place and for as
// long; nothing when the tape was stored or had not changed.
void ReportIfNotUpdated(bool stored, const TapeRecord& tape);

}  // namespace records
