#include "tests/support/tape_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tapedb/tapedb.h"

namespace testsupport {

void MakeTapeDatabase(const ScratchDir& dir, const std::vector<tapedb::TapeRecord>& tapes) {
  static const bool cache_ready = [] {
    tapedb::InitTapeCache();
    return true;
  }();
  (void)cache_ready;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  ASSERT_TRUE(tapedb::CreateTapeFiles("SONDRIX"));
  for (const tapedb::TapeRecord& tape : tapes) EXPECT_TRUE(tapedb::AddTape(tape));
  EXPECT_TRUE(tapedb::CloseTapeDatabase());
  std::filesystem::current_path(previous);
}

}  // namespace testsupport
