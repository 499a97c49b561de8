#include "tapes/tape_json.h"

#include "tapes/tape_columns.h"

namespace tapes {

nlohmann::ordered_json TapeJson(const tapedb::TapeRecord& tape) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (std::size_t c = 0; c < HeadColumnCount; ++c) object[Columns()[c].name] = ColumnUtf8(tape, c);
  for (int side = 0; side < 2; ++side) {
    nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
    for (std::size_t t = 0; t < tapedb::TracksPerSide; ++t) tracks.push_back(ColumnUtf8(tape, TrackColumn(side, t)));
    object[TrackArrayNames[side]] = std::move(tracks);
  }
  return object;
}

}  // namespace tapes
