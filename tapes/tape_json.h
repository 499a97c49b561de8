// A tape as a JSON object: the six fields by their column names, the
// tracks as the arrays SideATracks and SideBTracks of 36 texts each (empty
// slots kept, so that a round trip is exact).
#pragma once

#include <nlohmann/json.hpp>

#include "tapedb/tape_record.h"

namespace tapes {

inline constexpr const char* TrackArrayNames[2] = {"SideATracks", "SideBTracks"};

nlohmann::ordered_json TapeJson(const tapedb::TapeRecord& tape);

}  // namespace tapes
