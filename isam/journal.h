// The record journal: every write into a record slot the data file already
// holds goes to the journal first, so that a write cut short when the
// process is killed is completed at the next open. Internal to the engine;
// the format is drawn in journal.cc.
#pragma once

#include <cstdint>
#include <string_view>

#include "isam/descriptors.h"

namespace isam {

// Writes `length` bytes (at most RecLen) from the first byte of record slot
// `slot`: the journal entry, then the data file. Fails, with nothing
// written to the data file, when the journal cannot be written.
void WriteRecordBytes(FileblockDescriptor& fb, int32_t slot, int32_t length, const void* bytes);

// At open, once the data header is in descriptor 0 (JournalFile named, the
// data file open): when the data file was left in use, the write the
// journal holds is done again. False, with the failure in IsamStatus, when
// that write fails.
bool CompleteJournaledWrite(FileblockDescriptor& fb, uint8_t in_use);

// The same for a data file that is not open (the rebuild reads records
// without an open before it); then the journal goes. A data file that is
// missing or has no whole header is left to the caller.
bool CompleteJournaledWrite(std::string_view data_name, std::string_view journal_name);

// At the end of a make or an open: the journal is opened, or made, at its
// full length with its blocks allocated, and holds no entry. False, with
// the failure in IsamStatus, when it cannot be.
bool StartJournal(FileblockDescriptor& fb);

// At close: the journal's entry is cleared and the journal closed; the
// file stays for the next open.
void EndJournal(FileblockDescriptor& fb);

// Before a data file is made under the journal's name: no journal of an
// earlier data file may be left to be replayed into the new one. False,
// with the failure in IsamStatus, when one is there and cannot be erased.
bool EraseJournal(IsamFile& journal);

}  // namespace isam
