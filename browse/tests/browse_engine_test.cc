// The browser engine on a real Fileblock: a recording showing routine keeps
// what each row of the page shows, and a scripted key reader takes a
// picture of the page before every key it hands over (Esc once the script
// is done). Records hold their own key text, so a row shows what its record
// says.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/browser.h"
#include "isam/isam.h"
#include "platform/iofault.h"
#include "tapedb/tapedb.h"
#include "tests/support/scratch.h"
#include "ui/keyboard.h"

namespace browse {
namespace {

namespace key = ui::key;
using Page = std::vector<std::string>;

constexpr int32_t RecLen = 64;
constexpr std::string_view Name = "BROWSE";
constexpr std::string_view DataName = "BROWSE.DAT";
constexpr std::string_view IndexName = "BROWSE.IX";

// "K01", "K02", ...
std::string K(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "K%02d", n);
  return text;
}

// Keys first … first + count − 1 as rows, the one at `highlight` (1-based) in brackets.
Page Rows(int first, int count, int highlight) {
  Page page;
  for (int i = 0; i < count; ++i) {
    const std::string k = K(first + i);
    page.push_back(i + 1 == highlight ? "[" + k + "]" : k);
  }
  return page;
}

struct Args {
  std::string low;
  std::string high = "\xFF";
  int rows = 5;
  std::int16_t selected = 0;
  std::int16_t offset = 0;
  std::string key = std::string(1, '\0');
  std::int32_t ref = 0;
  BrowseCommand command = BKnone;
};

struct Outcome {
  std::uint16_t result = 0;
  BrowseCommand command = BKnone;
  std::int16_t selected = 0;
  std::int16_t offset = 0;
  std::string key;
  std::int32_t ref = 0;
  std::string record;  // the text of the record buffer
};

// A key the script hands over, after running `before`; a mouse button is
// clicked at (col, row) when col is set.
struct Step {
  std::uint16_t key;
  std::function<void()> before;
  int col = 0;
  int row = 0;
};

Step ClickAt(int col, int row) { return {key::kLeftButton, {}, col, row}; }

class BrowseEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tapedb::InitTapeCache(); }

  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    keys_before_ = BrowserKeys();
    BrowseSettings = BrowserSettings{};
    BrowseSettings.ReadKey = [this] { return ScriptKey(); };
    isam::KeyList keys{};
    keys[1] = {55, 1};
    isam::MakeFileblock(fb_, Name, RecLen, 1, keys);
    ASSERT_TRUE(isam::IsamStatus.Ok) << isam::IsamStatus.Error;
  }

  void TearDown() override {
    platform::RecordIo(false);
    isam::CloseFileblock(fb_);
    BrowseSettings = BrowserSettings{};
    // Tests bind keys of their own in the program's table.
    BrowserKeys() = keys_before_;
    std::filesystem::current_path(previous_);
  }

  std::int32_t Add(const std::string& k) {
    char rec[RecLen] = {};
    rec[4] = static_cast<char>(k.size());
    std::memcpy(rec + 5, k.data(), k.size());
    std::int32_t ref = 0;
    isam::AddRec(fb_, ref, rec);
    EXPECT_TRUE(isam::IsamStatus.Ok);
    isam::AddKey(fb_, 1, ref, k);
    EXPECT_TRUE(isam::IsamStatus.Ok);
    return ref;
  }
  void AddKeys(int first, int last) {
    for (int n = first; n <= last; ++n) Add(K(n));
  }
  void Remove(const std::string& k, std::int32_t ref) {
    isam::DeleteKey(fb_, 1, ref, k);
    EXPECT_TRUE(isam::IsamStatus.Ok);
    isam::DeleteRec(fb_, ref);
    EXPECT_TRUE(isam::IsamStatus.Ok);
  }

  Outcome Run(const std::vector<Step>& script, Args args = {}) {
    script_.assign(script.begin(), script.end());
    shown_.assign(static_cast<std::size_t>(MaxBrowseRows + 1), std::string());
    frames_.clear();
    shows_ = 0;
    char rec[RecLen] = {};
    std::uint16_t rec_len = RecLen;
    Outcome out;
    out.result = Browse(fb_, 1, args.low, args.high, 3, args.rows, args.selected, args.offset, rec, rec_len, args.ref,
                        args.key, args.command, Build(), Show());
    out.command = args.command;
    out.selected = args.selected;
    out.offset = args.offset;
    out.key = args.key;
    out.ref = args.ref;
    out.record.assign(rec + 5, static_cast<std::size_t>(static_cast<unsigned char>(rec[4]) % 60));
    return out;
  }
  Outcome Run(std::initializer_list<std::uint16_t> keys, Args args = {}) {
    std::vector<Step> script;
    for (std::uint16_t k : keys) script.push_back({k, {}});
    return Run(script, args);
  }

  // The page as the rows show it now, empty rows left out.
  Page Screen() const {
    Page page;
    for (const std::string& row : shown_) {
      if (!row.empty()) page.push_back(row);
    }
    return page;
  }

  BuildRowProc Build() {
    return [this](BrowseRow& row, int, const void* rec, std::uint16_t) {
      const auto* b = static_cast<const char*>(rec);
      row.Text = row.RefNr == -1 ? "?" + row.Key : std::string(b + 5, static_cast<unsigned char>(b[4]));
      if (show_refs_ && row.RefNr > 0) row.Text += "/" + std::to_string(row.RefNr);
    };
  }
  ShowRowProc Show() {
    return [this](const BrowseRow& row, int, int place, int, bool highlighted, std::int16_t& offset) {
      ++shows_;
      shown_[static_cast<std::size_t>(place)] = row.RefNr == 0 ? "" : highlighted ? "[" + row.Text + "]" : row.Text;
      if (clamp_offset_ >= 0 && offset > clamp_offset_) offset = clamp_offset_;
      last_offset_ = offset;
    };
  }

  std::uint16_t ScriptKey() {
    frames_.push_back(Screen());
    if (script_.empty()) return key::kEsc;
    const Step step = script_.front();
    script_.pop_front();
    if (step.before) step.before();
    if (step.col == 0) return step.key;
    ui::StuffClick(step.key, step.col, step.row);
    return ui::ReadKey();
  }

  isam::Fileblock fb_ = nullptr;
  testsupport::ScratchDir dir_;
  std::filesystem::path previous_;
  BrowserKeyArray keys_before_{};
  std::deque<Step> script_;
  std::vector<std::string> shown_;
  std::vector<Page> frames_;  // the page before each key read
  int shows_ = 0;
  bool show_refs_ = false;
  int clamp_offset_ = -1;
  int last_offset_ = 0;
};

TEST_F(BrowseEngineTest, FirstPageStartsWithTheFirstKeyAndEscHandsBackItsRow) {
  AddKeys(1, 30);
  const Outcome out = Run({});
  EXPECT_EQ(frames_.at(0), Rows(1, 5, 1));
  EXPECT_EQ(out.result, BrowseDone);
  EXPECT_EQ(out.command, BKquit);
  EXPECT_EQ(out.selected, 1);
  EXPECT_EQ(out.key, "K01");
  EXPECT_EQ(out.ref, 1);
}

TEST_F(BrowseEngineTest, HighlightMovesWithinThePageAndPagesStepFromItsEdges) {
  AddKeys(1, 30);
  Run({key::kDown, key::kDown, key::kPgDn, key::kPgDn, key::kUp, key::kPgUp, key::kEnd, key::kHome});
  EXPECT_EQ(frames_.at(1), Rows(1, 5, 2));
  EXPECT_EQ(frames_.at(2), Rows(1, 5, 3));
  EXPECT_EQ(frames_.at(3), Rows(6, 5, 3));  // a page down keeps the highlight's row
  EXPECT_EQ(frames_.at(4), Rows(11, 5, 3));
  EXPECT_EQ(frames_.at(5), Rows(11, 5, 2));
  EXPECT_EQ(frames_.at(6), Rows(6, 5, 2));
  EXPECT_EQ(frames_.at(7), Rows(26, 5, 5));  // End: the last key in the last row
  EXPECT_EQ(frames_.at(8), Rows(1, 5, 1));
}

TEST_F(BrowseEngineTest, EdgeStepScrollsByOneKeyAtTheEdgesAndNothingPastTheEnds) {
  AddKeys(1, 12);
  BrowseSettings.EdgeStep = 1;
  BrowseSettings.RangeEndChecks = true;
  Run({key::kUp, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kUp, key::kUp, key::kUp, key::kUp,
       key::kUp, key::kEnd, key::kDown, key::kPgDn});
  EXPECT_EQ(frames_.at(1), Rows(1, 5, 1));  // Up at the first key does nothing
  EXPECT_EQ(frames_.at(5), Rows(1, 5, 5));
  EXPECT_EQ(frames_.at(6), Rows(2, 5, 5));  // one key in at the bottom
  EXPECT_EQ(frames_.at(10), Rows(2, 5, 1));
  EXPECT_EQ(frames_.at(11), Rows(1, 5, 1));  // one key in at the top
  EXPECT_EQ(frames_.at(12), Rows(8, 5, 5));
  EXPECT_EQ(frames_.at(13), Rows(8, 5, 5));
  EXPECT_EQ(frames_.at(14), Rows(8, 5, 5));
}

TEST_F(BrowseEngineTest, DefaultEdgeStepIsHalfAPage) {
  AddKeys(1, 30);
  Args args;
  args.rows = 8;
  Run({key::kPgDn, key::kUp, key::kEnd, key::kDown}, args);
  EXPECT_EQ(frames_.at(1), Rows(9, 8, 1));
  EXPECT_EQ(frames_.at(2), Rows(5, 8, 4));  // four keys in; the highlight on the key above
  EXPECT_EQ(frames_.at(3), Rows(23, 8, 8));
  // Past the last key without range checks: the page is placed again as it was.
  EXPECT_EQ(frames_.at(4), Rows(23, 8, 8));
}

TEST_F(BrowseEngineTest, ShortRangeShowsEveryKeyFromRowOneAndStaysAtItsEnds) {
  AddKeys(1, 3);
  BrowseSettings.RangeEndChecks = true;
  Run({key::kDown, key::kDown, key::kDown, key::kPgDn, key::kHome, key::kEnd, key::kPgUp});
  EXPECT_EQ(frames_.at(0), Rows(1, 3, 1));
  EXPECT_EQ(frames_.at(2), Rows(1, 3, 3));
  EXPECT_EQ(frames_.at(3), Rows(1, 3, 3));
  EXPECT_EQ(frames_.at(4), Rows(1, 3, 3));
  EXPECT_EQ(frames_.at(5), Rows(1, 3, 1));
  EXPECT_EQ(frames_.at(6), Rows(1, 3, 3));
  EXPECT_EQ(frames_.at(7), Rows(1, 3, 1));
}

struct Placing {
  const char* name;
  std::int16_t selected;
  std::string key;
  std::int32_t ref;
  Page page;
};
void PrintTo(const Placing& p, std::ostream* os) { *os << p.name; }

class PlacingTest : public BrowseEngineTest, public ::testing::WithParamInterface<Placing> {};

TEST_P(PlacingTest, KeyHandedInAppearsAtTheSelectedRow) {
  AddKeys(1, 20);
  for (int n = 21; n <= 40; n += 2) Add(K(n));  // K21, K23, …, K39
  Args args;
  args.selected = GetParam().selected;
  args.key = GetParam().key;
  args.ref = GetParam().ref;
  Run({}, args);
  EXPECT_EQ(frames_.at(0), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacingTest,
    ::testing::Values(Placing{"ExistingKeyAtRowFour", 4, "K10", 10, Rows(7, 5, 4)},
                      Placing{"AnyRecordNumberFindsTheKeyAtARow", 4, "K10", 0, Rows(7, 5, 4)},
                      Placing{"FewerKeysBeforeItThanRows", 4, "K02", 2, Rows(1, 5, 2)},
                      Placing{"RowZeroStartsThePage", 0, "K10", 10, Rows(10, 5, 1)},
                      Placing{"RowZeroWithoutTheRecordNumberStartsBeforeTheKey", 0, "K10", 0, Rows(9, 5, 1)},
                      Placing{"RowBeyondThePageCountsAsZero", 9, "K10", 10, Rows(10, 5, 1)},
                      Placing{"GoneKeyShowsTheNextLarger", 2, "K22", 0, Page{"K21", "[K23]", "K25", "K27", "K29"}},
                      Placing{"NoLargerKeyShowsTheLargestSmaller", 3, "K50", 0, Page{"K35", "K37", "[K39]"}},
                      Placing{"ShortPageAtTheEndIsToppedUpFromAbove", 0, "K37", 29,
                              Page{"K31", "K33", "K35", "[K37]", "K39"}}),
    [](const ::testing::TestParamInfo<Placing>& info) { return std::string(info.param.name); });

TEST_F(BrowseEngineTest, RedrawRebuildsAroundTheKeyVariablesAtTheHighlightsRow) {
  AddKeys(1, 30);
  ASSERT_TRUE(AddBrowseCommand(BKredraw, 1, key::kF7));
  Args args;
  args.key = K(10);
  args.ref = 10;
  Run({key::kDown, key::kDown, key::kDown, key::kF7}, args);
  EXPECT_EQ(frames_.at(3), Rows(10, 5, 4));
  EXPECT_EQ(frames_.at(4), Rows(7, 5, 4));  // K10 placed at row 4
}

TEST_F(BrowseEngineTest, RangeLimitsThePageToKeysBetweenItsEnds) {
  for (const char* k : {"A1", "B1", "B2", "BZ", "C", "C1", "CZZ", "D1"}) Add(k);
  BrowseSettings.RangeEndChecks = true;
  Args args;
  args.low = "B";
  args.high = "C";
  args.rows = 4;
  const Outcome out = Run({key::kPgDn, key::kEnd, key::kHome}, args);
  EXPECT_EQ(frames_.at(0), (Page{"[B1]", "B2", "BZ", "C"}));
  EXPECT_EQ(frames_.at(1), (Page{"[BZ]", "C", "C1", "CZZ"}));
  EXPECT_EQ(frames_.at(2), (Page{"BZ", "C", "C1", "[CZZ]"}));
  EXPECT_EQ(frames_.at(3), (Page{"[B1]", "B2", "BZ", "C"}));
  EXPECT_EQ(out.key, "B1");
}

TEST_F(BrowseEngineTest, KeyOutsideTheRangeStartsAtTheEndItLiesBeyond) {
  for (const char* k : {"A1", "B1", "B2", "C1", "D1"}) Add(k);
  Args args;
  args.low = "B";
  args.high = "C";
  args.rows = 4;
  args.selected = 3;
  args.key = "Z";
  Run({}, args);
  // The high key is no key of the index: the page starts with the one before it.
  EXPECT_EQ(frames_.at(0), (Page{"B1", "[B2]", "C1"}));
}

// As after the last tape was deleted: the key handed in lies beyond the new
// high key, and its record number is below that of the new last key.
TEST_F(BrowseEngineTest, GoneKeyBeyondTheHighKeyShowsTheLastKeyInItsPlace) {
  const std::int32_t gone = Add(K(6));
  AddKeys(1, 5);
  Remove(K(6), gone);
  BrowseSettings.RangeEndChecks = true;
  Args args;
  args.low = K(1);
  args.high = K(5);
  args.selected = 5;
  args.key = K(6);
  args.ref = gone;
  args.command = BKredraw;
  Run({}, args);
  EXPECT_EQ(frames_.at(0), Rows(1, 5, 5));
}

TEST_F(BrowseEngineTest, EmptyRangeEndsAtOnceWithNothingShown) {
  AddKeys(1, 5);
  BrowseSettings.RangeEndChecks = true;
  Args args;
  args.low = "X";
  args.command = BKdown;
  const Outcome out = Run({}, args);
  EXPECT_EQ(out.result, BrowseRangeEmpty);
  EXPECT_EQ(out.command, BKdown);
  EXPECT_EQ(shows_, 0);
}

TEST_F(BrowseEngineTest, DuplicateKeysShowInRecordNumberOrderAndScrollOneByOne) {
  show_refs_ = true;
  Add("A");
  for (int i = 0; i < 6; ++i) Add("DUP");
  Add("Z");
  BrowseSettings.EdgeStep = 1;
  Args args;
  args.rows = 4;
  args.selected = 2;
  args.key = "DUP";
  args.ref = 4;
  Run({key::kDown, key::kDown, key::kDown, key::kUp, key::kUp, key::kUp, key::kUp}, args);
  EXPECT_EQ(frames_.at(0), (Page{"DUP/3", "[DUP/4]", "DUP/5", "DUP/6"}));
  EXPECT_EQ(frames_.at(3), (Page{"DUP/4", "DUP/5", "DUP/6", "[DUP/7]"}));
  EXPECT_EQ(frames_.at(7), (Page{"[DUP/3]", "DUP/4", "DUP/5", "DUP/6"}));
}

TEST_F(BrowseEngineTest, SelectHandsBackTheRowWithItsRecord) {
  AddKeys(1, 30);
  const Outcome out = Run({key::kPgDn, key::kDown, key::kEnter});
  EXPECT_EQ(out.result, BrowseDone);
  EXPECT_EQ(out.command, BKselect);
  EXPECT_EQ(out.selected, 2);
  EXPECT_EQ(out.key, "K07");
  EXPECT_EQ(out.ref, 7);
  EXPECT_EQ(out.record, "K07");
}

TEST_F(BrowseEngineTest, UserCommandCarriedInOnEntryReturnsAtOnceWithTheRow) {
  AddKeys(1, 30);
  Args args;
  args.selected = 3;
  args.key = K(12);
  args.command = BKUser2;
  const Outcome out = Run({}, args);
  EXPECT_EQ(out.command, BKUser2);
  EXPECT_EQ(out.key, "K12");
  EXPECT_EQ(out.selected, 3);
  EXPECT_EQ(out.record, "K12");
  EXPECT_TRUE(frames_.empty());  // no key was read
}

TEST_F(BrowseEngineTest, SelectOnARowWhoseRecordWentMeanwhileRebuildsThePage) {
  AddKeys(1, 30);
  const Outcome out = Run({{key::kPgDn, {}}, {key::kDown, {}}, {key::kEnter, [this] { Remove(K(7), 7); }}});
  ASSERT_EQ(frames_.size(), 4u);
  // The highlight stays on its row, on the key before the one that went.
  EXPECT_EQ(frames_.at(3), (Page{"K05", "[K06]", "K08", "K09", "K10"}));
  EXPECT_EQ(out.command, BKquit);
  EXPECT_EQ(out.key, "K06");
}

TEST_F(BrowseEngineTest, PageStepsFromAKeyThatWentMeanwhileFindTheNearestKeys) {
  AddKeys(1, 30);
  BrowseSettings.EdgeStep = 1;
  Run({{key::kPgDn, [this] { Remove(K(5), 5); }},
       {key::kUp, [this] { Remove(K(6), 6); }},
       {key::kEnd, {}},
       {key::kDown, [this] { Remove(K(30), 30); }}});
  EXPECT_EQ(frames_.at(1), Rows(6, 5, 1));  // from K05, gone: the keys after it
  // From K06, gone: the key before it; the rows kept are not read anew.
  EXPECT_EQ(frames_.at(2), (Page{"[K04]", "K06", "K07", "K08", "K09"}));
  EXPECT_EQ(frames_.at(4), (Page{"K25", "K26", "K27", "K28", "[K29]"}));
}

TEST_F(BrowseEngineTest, RightWrapsAt32000AndLeftStopsAtZero) {
  AddKeys(1, 5);
  Args args;
  args.offset = 31998;
  const Outcome out = Run({key::kRight, key::kRight, key::kLeft, key::kRight}, args);
  EXPECT_EQ(out.offset, 1);
}

TEST_F(BrowseEngineTest, RowEndAndRowBeginSetTheOffsetAndRedraw) {
  AddKeys(1, 10);
  clamp_offset_ = 124;
  ASSERT_TRUE(AddBrowseCommand(BKrowEnd, 1, key::kF10));
  ASSERT_TRUE(AddBrowseCommand(BKrowBegin, 1, key::kF9));
  std::int16_t after_end = -1;
  Run({{key::kDown, {}}, {key::kF10, {}}, {key::kF9, [&] { after_end = static_cast<std::int16_t>(last_offset_); }}});
  EXPECT_EQ(after_end, 124);
  EXPECT_EQ(last_offset_, 0);
  EXPECT_EQ(frames_.at(2), Rows(1, 5, 2));
}

TEST_F(BrowseEngineTest, WheelMovesLikeUpAndDownAndButtonsNeedMouseSupport) {
  AddKeys(1, 10);
  const Outcome out = Run({key::kWheelDown, key::kWheelDown, key::kWheelUp, key::kRightButton});
  EXPECT_EQ(frames_.at(3), Rows(1, 5, 2));
  EXPECT_EQ(frames_.size(), 5u);  // the right button was passed over; Esc ended it
  EXPECT_EQ(out.key, "K02");
}

// Start row 3 and 5 rows: page row p is screen row 3 + p; the bar in column
// 80 has its up arrow on row 2, its track on rows 3 to 7, its down arrow on 8.
TEST_F(BrowseEngineTest, ClicksOnRowsAndOnTheScrollBar) {
  AddKeys(1, 30);
  BrowseSettings.MouseSupport = true;
  const Outcome out = Run(
      {ClickAt(10, 6), ClickAt(80, 8), ClickAt(80, 7), ClickAt(80, 2), ClickAt(80, 3), ClickAt(80, 5), ClickAt(10, 4)});
  EXPECT_EQ(frames_.at(1), Rows(1, 5, 3));   // another row: the highlight goes there
  EXPECT_EQ(frames_.at(2), Rows(1, 5, 4));   // down arrow
  EXPECT_EQ(frames_.at(3), Rows(26, 5, 5));  // the last track row: the last key
  EXPECT_EQ(frames_.at(4), Rows(26, 5, 4));  // up arrow
  EXPECT_EQ(frames_.at(5), Rows(1, 5, 1));   // the first track row: the first key
  // Two fifths down the track: position 4000 of 10000, item 12 of the
  // one-page index (31 places: 31 × 4000 div 10001 = 12).
  EXPECT_EQ(frames_.at(6), Rows(12, 5, 1));
  EXPECT_EQ(out.command, BKselect);  // a click on the highlighted row
  EXPECT_EQ(out.key, "K12");
}

TEST_F(BrowseEngineTest, ClickOutsideTheListGoesToTheHookAndAnEmptyRowDoesNothing) {
  AddKeys(1, 3);
  BrowseSettings.MouseSupport = true;
  std::vector<std::pair<int, int>> outside;
  BrowseSettings.OutsideClick = [&](int col, int row, BrowseCommand& command) {
    outside.emplace_back(col, row);
    command = BKUser4;
  };
  const Outcome out = Run({ClickAt(10, 8), Step{key::kDown, {}}, ClickAt(40, 20)});
  EXPECT_EQ(frames_.at(1), Rows(1, 3, 1));
  EXPECT_EQ(outside, (std::vector<std::pair<int, int>>{{40, 20}}));
  EXPECT_EQ(out.command, BKUser4);
  EXPECT_EQ(out.key, "K02");
}

TEST_F(BrowseEngineTest, HelpKeyCallsTheHelpHookWithItsTopic) {
  AddKeys(1, 3);
  std::vector<std::uint16_t> topics;
  BrowseSettings.Help = [&](std::uint8_t kind, isam::Fileblock fb, std::uint16_t topic) {
    EXPECT_EQ(kind, BrowseHelpKind);
    EXPECT_EQ(fb, fb_);
    topics.push_back(topic);
  };
  BrowseSettings.HelpTopic = 31;
  Run({key::kF1});
  EXPECT_EQ(topics, std::vector<std::uint16_t>{31});
}

TEST_F(BrowseEngineTest, UnreadableRecordIsShownBusyAndCannotBeChosen) {
  AddKeys(1, 10);
  platform::RecordIo(true);
  platform::FailIo(DataName, platform::IoOp::Read, 2, ENOMEDIUM);
  const Outcome out = Run({key::kDown, key::kEnter});
  EXPECT_EQ(frames_.at(0), (Page{"[K01]", "?K02", "K03", "K04", "K05"}));
  EXPECT_EQ(out.command, BKquit);  // Enter on the busy row did nothing
  EXPECT_EQ(out.key, "K02");
  EXPECT_EQ(out.ref, -1);
}

TEST_F(BrowseEngineTest, TemporaryIndexErrorIsRetried) {
  AddKeys(1, 10);
  isam::CloseFileblock(fb_);
  isam::OpenFileblock(fb_, Name);  // no index page in the cache now
  ASSERT_TRUE(isam::IsamStatus.Ok);
  platform::RecordIo(true);
  platform::FailIo(IndexName, platform::IoOp::Read, 1, ENOMEDIUM);
  const Outcome out = Run({});
  EXPECT_EQ(out.result, BrowseDone);
  EXPECT_EQ(frames_.at(0), Rows(1, 5, 1));
  EXPECT_TRUE(isam::IsamStatus.Ok);
}

TEST_F(BrowseEngineTest, IndexReadErrorEndsBrowseWithTheEngineErrorAndTheCommandAsItWas) {
  AddKeys(1, 10);
  isam::CloseFileblock(fb_);
  isam::OpenFileblock(fb_, Name);
  ASSERT_TRUE(isam::IsamStatus.Ok);
  platform::RecordIo(true);
  platform::FailIoFrom(IndexName, platform::IoOp::Read, 1, EIO);
  Args args;
  args.command = BKdown;
  const Outcome out = Run({}, args);
  EXPECT_EQ(out.result, BrowseEngineError);
  EXPECT_EQ(out.command, BKdown);
  EXPECT_FALSE(isam::IsamStatus.Ok);
  EXPECT_EQ(isam::IsamErrorClass(), 4);
}

TEST_F(BrowseEngineTest, SequentialSearchIsAsItWasAfterwards) {
  AddKeys(1, 3);
  Run({});
  bool on = true;
  isam::SeqSearchEnabled(fb_, 1, on);
  EXPECT_FALSE(on);
}

}  // namespace
}  // namespace browse
