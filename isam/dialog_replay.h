// Replay of a dialog file: the log of index pages and headers that a save
// mode writes before it changes a Fileblock's files. This program never
// writes one, but a Fileblock opened beside one takes it in first.
// Internal to the engine; the log's layout is drawn in dialog_replay.cc.
#pragma once

#include "isam/descriptors.h"

namespace isam {

// Applies fb.DialogFile (already open) to the Fileblock's files and cuts
// the log after its first byte. Ok, or 10180 when the log cannot be
// applied; a log cut short is applied as far as it goes.
void ReplayDialogFile(FileblockDescriptor& fb);

}  // namespace isam
