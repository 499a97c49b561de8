// Writing this layer's messages, each as one line of the plain text output.
#pragma once

#include <cstdint>

#include "tapedb/tapedb.h"

namespace tapedb {

// The column's text for `error`; nothing when the column has none.
void WriteTapeMessage(TapeMessageColumn column, int16_t error);
// "<error> : <the engine's message for it>".
void WriteEngineError(int16_t error);

}  // namespace tapedb
