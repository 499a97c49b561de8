// The tape that the print probe prints, for the probe and its tests.
#pragma once

#include <string>

#include "tapedb/tape_record.h"

namespace printtest {

inline tapedb::TapeRecord SampleTape() {
  tapedb::TapeRecord tape;
  tapedb::MakeBlankTape(tape);
  tape.DateRecorded.Set("March  5, 1991");
  tape.Artist.Set("Miles Davis");
  tape.SideATitle.Set("Kind of Blue");
  tape.SideBTitle.Set("Sketches of Spain");
  tape.SideATracks[0].Set("So What");
  tape.SideATracks[18].Set("Freddie Freeloader");
  tape.SideBTracks[35].Set("Solea");
  return tape;
}

}  // namespace printtest
