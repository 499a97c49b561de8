// Shared ground for the sondrix-tapes tests: each test runs the tool in its
// own empty folder, in this process (so that the file layer's seams reach
// it) or as the real program. Every database a test leaves in its folder
// must pass the tool's own check, unless the test damaged it on purpose.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tapedb/tape_record.h"
#include "tests/support/scratch.h"

namespace tapes::test {

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};
std::ostream& operator<<(std::ostream& os, const ToolRun& run);

// A tape with these texts (code page 437), the rest blank: "Yes", "Chrome".
tapedb::TapeRecord TapeOf(std::string_view artist, std::string_view side_a = "", std::string_view side_b = "");

class TapesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The tool in this process, in the test's folder.
  ToolRun Tool(std::vector<std::string> args);
  // A new database `name` holding these tapes as records 1, 2, …, closed.
  void MakeDatabase(const std::vector<tapedb::TapeRecord>& tapes, const std::string& name = "SONDRIX");
  // Both files of a database, for comparing before and after.
  std::string Files(const std::string& name = "SONDRIX") const;

  testsupport::ScratchDir dir_;
  // Set by a test that damages its database on purpose.
  bool damaged_ = false;

 private:
  std::string previous_dir_;
};

}  // namespace tapes::test
