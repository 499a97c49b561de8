// "Add a new record": a blank tape dated today, typed in on the tape form
// and stored with its three keys.
#include "records/records.h"
#include "tapedb/tapedb.h"

namespace records {

void AddNewTape(TapeRecord& tape) {
  MakeBlankTape(tape);
  EditCancelled = RunTapeForm(tape) == ui::EntryOutcome::kQuit;
  if (EditCancelled) return;
  if (!tapedb::AddTape(tape)) ReportStoreFailure(isam::IsamStatus);
}

}  // namespace records
