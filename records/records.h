// Tape records and editing: the tape record and its helpers, the tape entry
// form, "Add a new record", and the search by artist to update and delete.
#pragma once

#include "records/counted_string.h"
#include "records/tape_record.h"

namespace records {

// The " Confirmation " dialog that every entry screen shows before its
// values are taken: true for Ok, false for Cancel or Esc. Help stays in it.
// Ends the program (exit code 1, "Init error: " and the status) when the
// dialog cannot be made.
bool ConfirmFinishedEditing();

}  // namespace records
