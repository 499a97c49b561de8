// The integrity check of a tape database's files as the engine reads them:
// the data header, the deleted-record chain, every live tape's three keys
// in their indexes and no key without its tape, each B-tree's order, fill
// and links, and each index's free-page chain. It only reads.
#pragma once

#include <string>
#include <vector>

#include "tapes/database_files.h"

namespace tapes {

class Progress;

// What is wrong, one line each (naming the file and the place); empty when
// the files are sound. Each index's walk is shown on `progress` when given.
std::vector<std::string> CheckDatabase(const DatabaseFiles& files, Progress* progress = nullptr);

}  // namespace tapes
