// Faults met around the commands rather than in the database: a file cut
// short by another program while it is read, output that cannot be
// written, and a dry run on a database a killed program left open.
#include <unistd.h>

#include <streambuf>

#include "tapes/check.h"
#include "tapes/database_files.h"
#include "tapes/tapes.h"
#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t RecLen = tapedb::TapeRecordLength;

std::vector<tapedb::TapeRecord> SomeTapes(int count) {
  std::vector<tapedb::TapeRecord> tapes;
  for (int i = 0; i < count; ++i) tapes.push_back(TapeOf("Artist " + std::to_string(i), "A", "B"));
  return tapes;
}

// Another program cuts a file short after the command mapped it: every
// read of the bytes gone is a read error that names the file, never a bus
// error that ends the process.
TEST_F(TapesTest, AFileCutShortWhileItIsReadIsAReadError) {
  struct Case {
    const char* file;
    std::function<void(const DatabaseFiles&)> read;
  };
  const Case cases[] = {
      {"SONDRIX.DAT", [](const DatabaseFiles& f) { TapesInArtistOrder(f); }},
      {"SONDRIX.DAT",
       [](const DatabaseFiles& f) {
         tapedb::TapeRecord tape;
         f.ReadTape(static_cast<int32_t>(f.TapeSlots()), tape);
       }},
      {"SONDRIX.IX", [](const DatabaseFiles& f) { CheckDatabase(f); }},
  };
  MakeDatabase(SomeTapes(300));
  const std::string data = dir_.Read("SONDRIX.DAT"), index = dir_.Read("SONDRIX.IX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string reason;
    const auto files = DatabaseFiles::Open("SONDRIX", reason);
    ASSERT_TRUE(files) << reason;
    ASSERT_EQ(::truncate(dir_.File(c.file).c_str(), static_cast<off_t>(RecLen)), 0);
    try {
      c.read(*files);
      ADD_FAILURE() << "read what is no longer there";
    } catch (const ReadError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string(c.file) + ": could not be read")) << e.what();
    }
    dir_.Write("SONDRIX.DAT", data);
    dir_.Write("SONDRIX.IX", index);
  }
}

// A stream whose every write fails, as standard output on a full disk.
class FullDisk : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(TapesTest, OutputThatCannotBeWrittenIsAFailure) {
  MakeDatabase(SomeTapes(3));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sondrix-tapes", "export"}, {"sondrix-tapes", "find", "artist"}, {"sondrix-tapes", "check"}}) {
    FullDisk full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunTapes(args, out, err), 1) << args[1];
    EXPECT_EQ(err.str(), "sondrix-tapes: " + args[1] + ": the output could not be written\n") << args[1];
  }
}

// A dry run changes nothing, not even to repair a database left open: it
// compares with the tapes as they are and says so.
TEST_F(TapesTest, ADryRunOnADatabaseLeftOpenChangesNothing) {
  MakeDatabase({TapeOf("Stored", "A")});
  std::string data = dir_.Read("SONDRIX.DAT");
  data[20] = 1;  // the InUse byte of a program killed after a change
  dir_.Write("SONDRIX.DAT", data);
  dir_.Write("in.csv", "Artist,SideATitle\nStored,A\nNew,B\n");
  const std::string before = Files();
  const ToolRun dry = Tool({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(dry.code, 0) << dry;
  EXPECT_EQ(dry.out, "would add: in.csv:3: New / B / \n"
                     "1 tape would be added to SONDRIX (1 skipped: 1 already in the database)\n");
  EXPECT_THAT(dry.err, HasSubstr("SONDRIX: was not closed properly; compared with its tapes as they are"));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(dir_.List(),
            (std::vector<std::string>{"SONDRIX.DAT", "SONDRIX.IX", "SONDRIX.JNL", "SONDRIX.LCK", "in.csv"}));
  EXPECT_EQ(Tool({"export"}).code, 0) << "the repair, for the fixture's check";
}

}  // namespace
}  // namespace tapes::test
