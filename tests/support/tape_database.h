// A tape database made in a scratch folder before the program starts, for
// the tests that run the whole program on a collection they chose.
#pragma once

#include <vector>

#include "tapedb/tape_record.h"
#include "tests/support/scratch.h"

namespace testsupport {

// Makes SONDRIX.DAT and SONDRIX.IX in `dir` holding these tapes as records
// 1, 2, ... in this order, through the tape database itself; a step that
// fails fails the test.
void MakeTapeDatabase(const ScratchDir& dir, const std::vector<tapedb::TapeRecord>& tapes);

}  // namespace testsupport
