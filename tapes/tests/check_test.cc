// check: a table of damages planted in a sound database, each found and
// named; the sound database passes (and so does every database the other
// tests leave, through the fixture).
#include <functional>

#include "isam/file_format.h"
#include "isam/isam.h"
#include "tapedb/tapedb.h"
#include "tapes/tests/tapes_fixture.h"

namespace tapes::test {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t RecLen = tapedb::TapeRecordLength;
constexpr std::size_t PageLen = 3974;
constexpr std::size_t IndexRecLen = 3 * PageLen;

using isam::Int32At;

void PutInt32(std::string& bytes, std::size_t at, int32_t value) {
  isam::PutInt32(reinterpret_cast<uint8_t*>(bytes.data() + at), value);
}

class CheckTest : public TapesTest {
 protected:
  // 200 tapes (so that every index has pages below its root), with
  // records 3 and 7 deleted: the deleted chain runs 7, 3.
  void SetUp() override {
    TapesTest::SetUp();
    std::vector<tapedb::TapeRecord> tapes;
    for (int i = 0; i < 200; ++i)
      tapes.push_back(
          TapeOf("Artist " + std::to_string(i * 7919 % 200), "A" + std::to_string(i), "B" + std::to_string(i)));
    MakeDatabase(tapes);
    ASSERT_TRUE(tapedb::OpenTapeFiles("SONDRIX"));
    for (int32_t n : {3, 7}) {
      tapedb::TapeRecord tape;
      isam::GetRec(tapedb::TapeFileblock, n, &tape);
      ASSERT_TRUE(tapedb::DeleteTape(tape, n));
    }
    ASSERT_TRUE(tapedb::CloseTapeDatabase());
  }

 public:
  void Patch(const std::string& file, const std::function<void(std::string&)>& change) {
    std::string bytes = dir_.Read(file);
    change(bytes);
    dir_.Write(file, bytes);
  }
};

TEST_F(CheckTest, ASoundDatabasePasses) {
  const ToolRun run = Tool({"check"});
  EXPECT_EQ(run.code, 0) << run;
  EXPECT_EQ(run.out, "SONDRIX: sound\n");
}

TEST_F(CheckTest, EachPlantedDamageIsFound) {
  struct Case {
    std::string damage;
    std::function<void(CheckTest&)> plant;
    std::string found;
  };
  // clang-format off
  const Case cases[] = {
      {"a key deleted from one index",
       [](CheckTest&) {
         ASSERT_TRUE(tapedb::OpenTapeFiles("SONDRIX"));
         isam::DeleteKey(tapedb::TapeFileblock, 2, 5, "A4");
         ASSERT_TRUE(isam::IsamStatus.Ok);
         ASSERT_TRUE(tapedb::CloseTapeDatabase());
       },
       "SONDRIX.IX: index 2 (side A title): record 5 has no key (its tape's is \"A4\")"},
      {"a record's artist changed on disk",
       [](CheckTest& t) { t.Patch("SONDRIX.DAT", [](std::string& b) { b[5 * RecLen + 39 + 1] = 'X'; }); },
       "SONDRIX.IX: index 1 (artist): key \"ARTIST 76\" of record 5 is not the tape's \"XRTIST 76\""},
      {"a deleted chain that loops",
       [](CheckTest& t) { t.Patch("SONDRIX.DAT", [](std::string& b) { PutInt32(b, 3 * RecLen, 7); }); },
       "SONDRIX.DAT: the deleted-record chain runs in a loop at record 7"},
      {"a deleted chain that leaves the file",
       [](CheckTest& t) { t.Patch("SONDRIX.DAT", [](std::string& b) { PutInt32(b, 7 * RecLen, 999); }); },
       "SONDRIX.DAT: the deleted-record chain links to record 999, outside records 1 to 200"},
      {"a deleted chain shorter than its count",
       [](CheckTest& t) { t.Patch("SONDRIX.DAT", [](std::string& b) { PutInt32(b, 7 * RecLen, -1); }); },
       "SONDRIX.DAT: the deleted-record chain holds 1 record, the header counts 2"},
      {"a page with too few items",
       [](CheckTest& t) {
         t.Patch("SONDRIX.IX", [](std::string& b) {
           const int32_t root = Int32At(b, 16);
           const int32_t child = Int32At(b, static_cast<std::size_t>(root) * IndexRecLen + 2);
           b[static_cast<std::size_t>(child) * IndexRecLen] = 5;
           b[static_cast<std::size_t>(child) * IndexRecLen + 1] = 0;
         });
       },
       " holds 5 items (31 to 62)"},
      {"a database left open",
       [](CheckTest& t) { t.Patch("SONDRIX.DAT", [](std::string& b) { b[20] = 1; }); },
       "SONDRIX.DAT: was not closed properly (its InUse byte is set); the next open repairs it"},
  };
  // clang-format on
  const std::string sound_data = dir_.Read("SONDRIX.DAT"), sound_index = dir_.Read("SONDRIX.IX");
  damaged_ = true;
  for (const Case& c : cases) {
    dir_.Write("SONDRIX.DAT", sound_data);
    dir_.Write("SONDRIX.IX", sound_index);
    c.plant(*this);
    const std::string planted = Files();
    const ToolRun run = Tool({"check"});
    EXPECT_EQ(run.code, 1) << c.damage;
    EXPECT_THAT(run.out, HasSubstr(c.found)) << c.damage << "\n" << run;
    EXPECT_THAT(run.out, HasSubstr("SONDRIX: ")) << c.damage;
    EXPECT_EQ(Files(), planted) << c.damage << ": the check never writes";
  }
}

}  // namespace
}  // namespace tapes::test
