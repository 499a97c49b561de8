// The error numbers of the key operations.
#include <functional>
#include <string>
#include <vector>

#include "isam/file_layer.h"
#include "isam/tests/tree/tree_fixture.h"

namespace isam::test {
namespace {

using KeyErrors = TreeTest;

struct ErrorCase {
  const char* what;
  std::function<void(Fileblock, int)> call;
  // The error expected when the index number is out of range or the Fileblock is null.
  int16_t bad_key;
};

std::vector<ErrorCase> Operations() {
  static int32_t rec;
  static std::string key;
  static uint16_t position;
  static bool flag;
  return {
      {"ApproxKeyPos", [](Fileblock f, int k) { ApproxKeyPos(f, k, position, 10, "A", 0); }, 10165},
      {"ApproxKeyAt", [](Fileblock f, int k) { ApproxKeyAt(f, k, 0, 10, key, rec); }, 10166},
      {"FindKey", [](Fileblock f, int k) { FindKey(f, k, rec, key, 0); }, 10170},
      {"ClearKey", [](Fileblock f, int k) { ClearKey(f, k); }, 10171},
      {"NextKey", [](Fileblock f, int k) { NextKey(f, k, rec, key); }, 10172},
      {"PrevKey", [](Fileblock f, int k) { PrevKey(f, k, rec, key); }, 10173},
      {"SearchKey", [](Fileblock f, int k) { SearchKey(f, k, rec, key); }, 10175},
      {"AddKey", [](Fileblock f, int k) { AddKey(f, k, 1, "A"); }, 10178},
      {"DeleteKey", [](Fileblock f, int k) { DeleteKey(f, k, 1, "A"); }, 10179},
      {"EnableSeqSearch", [](Fileblock f, int k) { EnableSeqSearch(f, k); }, 10390},
      {"DisableSeqSearch", [](Fileblock f, int k) { DisableSeqSearch(f, k); }, 10393},
      {"SeqSearchEnabled", [](Fileblock f, int k) { SeqSearchEnabled(f, k, flag); }, 10396},
  };
}

TEST_F(KeyErrors, EachOperationHasItsOwnInvalidKeyNumber) {
  for (const ErrorCase& op : Operations()) {
    for (int k : {0, -1, 4, 101}) {
      op.call(fb(), k);
      EXPECT_FALSE(IsamStatus.Ok) << op.what << " k " << k;
      EXPECT_EQ(IsamStatus.Error, op.bad_key) << op.what << " k " << k;
      // The numbers differ per operation, but they share one message text.
      EXPECT_EQ(IsamErrorMessage(IsamStatus.Error), "Invalid key number");
    }
    // An empty Fileblock variable has no keys at all.
    op.call(nullptr, 1);
    EXPECT_EQ(IsamStatus.Error, op.bad_key) << op.what << " without Fileblock";
    // A good key number after a failure starts from a clear status.
    op.call(fb(), 1);
    // Only the invalid key number is ruled out here; the call may still fail for another reason,
    // as ApproxKeyPos does on an index that is still empty.
    EXPECT_NE(IsamStatus.Error, op.bad_key) << op.what;
  }
  EXPECT_EQ(index(Unique).NumKeys, 0);  // AddKey, then DeleteKey of "A"
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
}

TEST_F(KeyErrors, AKeyLongerThanTheIndexAllowsIsRefused) {
  AddKey(fb(), Unique, 1, "ELEVENCHARS");
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10125);
  EXPECT_EQ(index(Unique).Root, 0);
  AddOk(Unique, 1, "TENCHARS10");
  // Keys are cut to 55 before the check.
  AddOk(Long, 1, std::string(60, 'x'));
  EXPECT_EQ(TreeEntries(**fb_, Long), (std::vector<Entry>{{std::string(55, 'x'), 1}}));
  AddKey(fb(), Long, 2, std::string(55, 'x') + "y");
  EXPECT_EQ(IsamStatus.Error, 10230);  // the same 55 characters
}

TEST_F(KeyErrors, DuplicatesAreRefusedAsTheIndexDefinesThem) {
  struct Case {
    int k;
    int32_t rec;
    int16_t error;
  };
  AddOk(Unique, 5, "KEY");
  AddOk(Dup, 5, "KEY");
  for (const Case& c : {Case{Unique, 5, 10230}, Case{Unique, 6, 10230}, Case{Dup, 5, 10230}, Case{Dup, 6, 0}}) {
    AddKey(fb(), c.k, c.rec, "KEY");
    EXPECT_EQ(IsamStatus.Ok, c.error == 0) << c.k << "/" << c.rec;
    EXPECT_EQ(IsamStatus.Error, c.error) << c.k << "/" << c.rec;
  }
  EXPECT_EQ(index(Unique).NumKeys, 1);
  EXPECT_EQ(index(Dup).NumKeys, 2);
  EXPECT_TRUE(TreeIsSound(**fb_, Unique));
  EXPECT_TRUE(TreeIsSound(**fb_, Dup));
}

TEST_F(KeyErrors, DeletingAMissingEntryIsRefused) {
  struct Case {
    int k;
    int32_t rec;
    std::string key;
    int16_t error;
  };
  DeleteKey(fb(), Unique, 1, "KEY");  // empty index
  EXPECT_EQ(IsamStatus.Error, 10220);
  AddOk(Unique, 5, "KEY");
  AddOk(Dup, 5, "KEY");
  for (const Case& c :
       {Case{Unique, 5, "KEX", 10220}, Case{Dup, 6, "KEY", 10220}, Case{Unique, 6, "KEY", 0},  // the key alone decides
        Case{Dup, 5, "KEY", 0}}) {
    DeleteKey(fb(), c.k, c.rec, c.key);
    EXPECT_EQ(IsamStatus.Ok, c.error == 0) << c.k << "/" << c.key;
    EXPECT_EQ(IsamStatus.Error, c.error) << c.k << "/" << c.key;
  }
  EXPECT_EQ(index(Unique).NumKeys, 0);
  EXPECT_EQ(index(Dup).NumKeys, 0);
}

// The data file's InUse byte as the file holds it.
char InUseOnDisk(const HandMadeFileblock& fb) { return FileBytes(fb.data_name).at(20); }

TEST_F(KeyErrors, TheFirstChangeMarksTheDataFileInUse) {
  struct Case {
    const char* what;
    std::function<void(Fileblock)> call;
    // The raw byte value 0 or 1, not a digit character.
    char in_use;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"refused key", [](Fileblock f) { AddKey(f, Unique, 1, "ELEVENCHARS"); },
       0},
      {"bad key number", [](Fileblock f) { DeleteKey(f, 9, 1, "A"); }, 0},
      {"missing key", [](Fileblock f) { DeleteKey(f, Unique, 1, "A"); }, 1},
      {"new key", [](Fileblock f) { AddKey(f, Unique, 1, "A"); }, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    (*fb_)->InUseWritten = false;
    const std::string zero(1, '\0');
    // Flag and byte both go back to unmarked, so a 1 read below was written by this case's call
    // and not left by an earlier one.
    WriteIsamBlock((*fb_)->DataFile, 20, 1, zero.data());
    c.call(fb());
    EXPECT_EQ(InUseOnDisk(*fb_), c.in_use) << c.what;
  }
}

}  // namespace
}  // namespace isam::test
