// Writing this layer's messages, each as one line of the plain text output.
#pragma once

#include <cstdint>

#include "tapedb/tapedb.h"

namespace tapedb {

// The column's text for `error`; nothing when the column has none. Both
// these write a refusal by the system (DOS's access denied) as a line that
// says so instead, and a database another program holds likewise.
void WriteTapeMessage(TapeMessageColumn column, int16_t error);
// "<error> : <the engine's message for it>".
void WriteEngineError(int16_t error);
// Whether an engine error says that the database files are damaged (an
// index, or the data file's header or chain): the rebuild repairs them.
bool IsDamage(int16_t error);
// "The disk is full: ...", after a write the disk had no room for (10075).
void WriteDiskFullLine();
// After a failed engine call: when it found the files damaged, says so
// with the engine's line. The engine has then marked the database for the
// rebuild that the next start makes (or the menu's rebuild, at once).
void ReportDamage();

}  // namespace tapedb
