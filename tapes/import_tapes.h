// The tapes of a file to import: its rows (import_rows.h) checked against
// what a tape can hold and kept in a compact form until they are added.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tapedb/tape_record.h"
#include "tapes/import_rows.h"
#include "tapes/tape_columns.h"

namespace tapes {

// Every text of a tape, each after its length: equal exactly when the
// tapes are equal in every field, and much shorter than the record, so
// that a big import holds its tapes in this form until they are added.
std::string Fields(const tapedb::TapeRecord& tape);
// The tape of fields in that form.
tapedb::TapeRecord TapeOfFields(std::string_view fields);

struct ImportedTape {
  std::size_t line;
  std::string_view fields;  // in the form of Fields, within the file's one store of them
};

// The tapes' views lie in the store's buffer, which a move of the file
// takes along (a store that holds a tape is too long to live inside the
// string itself).
struct ImportedFile {
  std::string store;  // the fields of every tape
  std::vector<ImportedTape> tapes;
  std::vector<RowProblem> problems;  // what keeps rows from being tapes; no tapes when there are any
  std::vector<RowProblem> notes;     // each value stored in another form, and how
};

// The tapes of a file's text (CSV or JSON, as ReadImportRows reads it);
// characters the code page lacks are folded, or refused.
ImportedFile ReadImportTapes(std::string_view text, Lacking lacking = Lacking::Fold);

// The same tapes one at a time, so that a big file is gone through
// without holding them: each(line, fields) for every row that makes a
// tape, the fields in the form of Fields and valid during the call. What
// keeps rows from being tapes goes to `problems`, the values stored in
// another form to `notes` when it is given.
void ForEachImportTape(std::string_view text, Lacking lacking,
                       const std::function<void(std::size_t line, std::string_view fields)>& each,
                       std::vector<RowProblem>& problems, std::vector<RowProblem>* notes);

}  // namespace tapes
