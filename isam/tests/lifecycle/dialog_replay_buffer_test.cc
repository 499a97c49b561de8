// A page record of a dialog file goes out through the least recently used
// PageStack buffer, which is then given up: afterwards that buffer is a
// free one at the front of the ring, clean whatever the write met, and the
// PageStack keeps its order for every other Fileblock.
#include <cerrno>
#include <string>
#include <vector>

#include "isam/descriptors.h"
#include "isam/isam.h"
#include "isam/page_stack.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/lifecycle/lifecycle_support.h"
#include "platform/iofault.h"

namespace isam::test {
namespace {

using platform::IoOp;

// SONDRIX has index 2 of KeyLen 20; the log holds one page of it.
std::string LogOfOnePage() {
  std::string item = Le32(1) + Le32(0) + '\x03' + "one";
  item.resize(9 + 20, '\0');
  const std::string page = Le16(1) + Le16(2) + Le16(0) + item + Le32(1) + Le32(0);
  return '\0' + page + Le16(2000);
}

class ReplayBufferTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(8), 8);
    Fileblock made = nullptr;
    MakeFileblock(made, "SONDRIX", 40, 2, MakeKeyList({{10, 0}, {20, 1}}));
    CloseFileblock(made);
    MakeFileblock(other_, "OTHER", 30, 1, MakeKeyList({{10, 0}}));
    ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
    WriteFile("SONDRIX.DIA", LogOfOnePage());
  }
  void TearDown() override {
    CloseAllFileblocks();
    EngineTest::TearDown();
  }

  // OTHER's new pages 1 … 8 fill the PageStack, page 1 least recently used.
  void FillWithOther() {
    for (int i = 1; i <= 8; ++i) {
      int32_t p = 0;
      PageBuffer* b = NewPage(*other_, 1, p);
      ASSERT_NE(b, nullptr) << IsamStatus.Error;
      b->Page.SetItemCount(1);
      b->Page.SetLeftmost(0);
      b->Page.SetDataRef(1, p);
      b->Page.SetPageRef(1, 0);
      b->Page.SetKey(1, "k" + std::to_string(p));
      MarkDirty(b);
    }
  }

  // The ring from its least recently used end: OTHER's page numbers, 0 for
  // a free buffer, -1 for a free buffer that claims to be dirty.
  static std::vector<int32_t> Ring() {
    std::vector<int32_t> ring;
    PageBuffer* b = LeastRecentlyUsed();
    for (int i = 0; i < PageCount(); ++i, b = b->Next()) {
      if (b->Owner != nullptr) {
        ring.push_back(b->PageNumber);
      } else {
        ring.push_back(b->Dirty ? -1 : 0);
      }
    }
    return ring;
  }

  Fileblock other_ = nullptr;
  Fileblock sondrix_ = nullptr;
};

TEST_F(ReplayBufferTest, TheBufferGivenUpIsTheFreeOneInFront) {
  FillWithOther();
  OpenFileblock(sondrix_, "SONDRIX");
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8}));

  // Page 1 comes back into the free buffer; a page returned after that is
  // the next victim, ahead of every page still held.
  ASSERT_NE(GetPage(*other_, 1, 1), nullptr);
  PageBuffer* five = GetPage(*other_, 5, 1);
  ASSERT_NE(five, nullptr);
  ReturnPage(five);
  ASSERT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 2, 3, 4, 6, 7, 8, 1}));
}

TEST_F(ReplayBufferTest, ALoggedPageThatCannotBeWrittenLeavesTheBufferClean) {
  WatchIo();
  platform::FailIo("SONDRIX.IX", IoOp::Write, 1, EIO);
  OpenFileblock(sondrix_, "SONDRIX");
  EXPECT_EQ(IsamStatus.Error, 10180);
  EXPECT_EQ(sondrix_, nullptr);
  ASSERT_EQ(Ring(), (std::vector<int32_t>(8, 0)));

  // The buffer serves the next page of another Fileblock at once.
  AddKey(other_, 1, 1, "key");
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
  CloseFileblock(other_);
  EXPECT_TRUE(IsamStatus.Ok) << IsamStatus.Error;
}

}  // namespace
}  // namespace isam::test
