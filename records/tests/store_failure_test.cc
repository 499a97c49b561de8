// A store that fails tells the user why, and leaves the database as it was.
#include "records/store_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "records/tests/sondrix_session.h"

namespace {

using recordstest::SondrixSession;
using recordstest::TapeOf;
using testsupport::FKey;

TEST(StoreFailureText, TheProgramsOwnTextElseTheEnginesMessage) {
  const struct {
    std::int16_t error;
    const char* text;
  } cases[] = {
      {9900, "Invalid path specified"},
      {9902, "The current directory is full"},
      {9906, "Write request exceeded 65535 bytes"},
      {10075, "10075 : File write error"},
      {10070, "10070 : File read error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records::StoreFailureText({false, c.error, 0}), c.text) << c.error;
  }
}

// The probe runs the operation with the second write to the data file
// failing: the first sets the file's in-use byte, the second is the store.
class StoreFailure : public SondrixSession {
 protected:
  void StartProbe(const char* op, int error = ENOSPC) {
    term_.emplace(testsupport::Options().Cwd(dir_.Path()));
    T().Start({RECORDS_PROBE, "store", op, "2", std::to_string(error)});
  }
  void Offer(std::string_view piece) {
    ASSERT_TRUE(T().Appears("Name of Artist"));
    ASSERT_TRUE(T().WaitForQuiet());
    T().Type(piece);
    T().Key(FKey(2));
    ASSERT_TRUE(T().Appears("matches your selection criteria"));
    ASSERT_TRUE(T().WaitForQuiet());
  }
  // The message at column 10, row 12 while nothing else shows, then the
  // operation's outcome once the database is closed, with the message gone
  // after its pause.
  void ExpectReported(const std::string& text, const char* outcome) {
    const auto shown = [&] { return T().Text(10, 12, static_cast<int>(text.size())) == text; };
    ASSERT_TRUE(T().WaitFor(shown)) << T().Dump();
    EXPECT_FALSE(T().Contains("CASSETTE TAPE DATABASE"));
    EXPECT_FALSE(T().Contains("Record Search"));
    ASSERT_TRUE(T().Appears(std::string(outcome) + ", closed"));
    EXPECT_FALSE(shown()) << T().Dump();
    T().Key(VTERM_KEY_ENTER);
    EXPECT_EQ(T().WaitExit(), 0);
  }
};

TEST_F(StoreFailure, AddThatFailsStoresNothing) {
  MakeDatabase({});
  const std::string before = DatabaseFiles();
  StartProbe("add");
  WaitForTapeForm();
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Type("Lost");
  Accept();
  ExpectReported("10075 : File write error", "not cancelled");
  EXPECT_EQ(DatabaseFiles(), before);
}

TEST_F(StoreFailure, AddThatFailsWithAnErrorOfItsOwnSaysItInItsWords) {
  MakeDatabase({});
  StartProbe("add", EBADF);
  WaitForTapeForm();
  Accept();
  ExpectReported("Invalid file descriptor ", "not cancelled");
}

TEST_F(StoreFailure, UpdateThatFailsLeavesTheOldTape) {
  MakeDatabase({TapeOf("Kept", "Side A", "Side B")});
  const std::string before = DatabaseFiles();
  StartProbe("edit");
  Offer("kept");
  T().Char('y');
  WaitForTapeForm();
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Key(VTERM_KEY_ENTER);
  T().Type(" changed");
  Accept();
  ExpectReported("10075 : File write error", "not cancelled");
  EXPECT_EQ(DatabaseFiles(), before);
}

TEST_F(StoreFailure, DeleteThatFailsLeavesTheTapeAndItsKeys) {
  MakeDatabase({TapeOf("Kept", "Side A", "Side B")});
  const std::string before = DatabaseFiles();
  StartProbe("delete");
  Offer("KEPT");
  T().Char('Y');
  ExpectReported("10075 : File write error", "not cancelled");
  EXPECT_EQ(DatabaseFiles(), before);
}

}  // namespace
