// "Update a record" and "Delete an existing record": the user types part of
// an artist's name, and the tapes whose artist holds it are offered one at a
// time in artist order until one is taken with Y.
#include <array>
#include <string>

#include "help/help.h"
#include "platform/pause.h"
#include "records/records.h"
#include "tapedb/tapedb.h"
#include "ui/ui.h"

namespace records {

using tapedb::KeyText;
namespace {

enum class Wording { kEdit, kDelete };

struct WordingTexts {
  std::array<std::string_view, 3> explanation;
  std::string_view question;
};
constexpr WordingTexts kEditTexts = {
    {"In order to edit the database, you must know at least a portion of the",
     "artist's name. The name may be entered using either upper or lower case.", "Enter that name below."},
    "Is this the record that you wish to edit? "};
constexpr WordingTexts kDeleteTexts = {{"In order to delete a record in the database, you must know at least a",
                                        "portion of the artist's name. The name may be entered using either upper",
                                        "or lower case. Enter that name below."},
                                       "Is this the record that you wish to delete? "};

const WordingTexts& TextsOf(Wording wording) { return wording == Wording::kEdit ? kEditTexts : kDeleteTexts; }

// The prompt for the piece of the artist's name.
constexpr ui::Rect kPromptArea = {3, 7, 78, 17};
constexpr unsigned kPromptOptions = ui::window_option::kFramed | ui::window_option::kExplode;
constexpr int kTextCol = 2;
constexpr std::uint16_t kSearchHelp = help::topic::kSearchArtist;

KeyText SearchText;

// The window the tapes are offered in. It is the current text window, so
// that what the walk writes when it runs out lands inside it and is cleared.
constexpr ui::Rect kOfferArea = {4, 6, 77, 18};
constexpr unsigned kOfferOptions =
    ui::window_option::kFramed | ui::window_option::kShadow | ui::window_option::kExplode | ui::window_option::kCurrent;
constexpr int kHotSpotYes = 20;
constexpr int kHotSpotNo = 21;
constexpr ui::AttrPair kLabel = {0x30, 0x07};
constexpr ui::AttrPair kValue = {0x3F, 0x0F};
constexpr std::string_view kNoMatch = "NO MATCH FOUND";
constexpr int kNoMatchCol = 34;
constexpr int kNoMatchRow = 12;
constexpr ui::AttrPair kNoMatchAttr = {0x9F, 0xF0};  // blinking
constexpr std::uint32_t kNoMatchPause = 350'000;

// Texts of an offer, at absolute screen positions: a label and, after it,
// the tape's field.
struct OfferLine {
  int row;
  std::string_view label;
  KeyText TapeRecord::*value;
};
constexpr int kLabelCol = 6;
constexpr OfferLine kOfferLines[] = {
    {10, "Artist: ", &TapeRecord::Artist},
    {12, "Side A Title: ", &TapeRecord::SideATitle},
    {14, "Side B Title: ", &TapeRecord::SideBTitle},
};
constexpr std::string_view kMatchLine = "A record containing the following data matches your selection criteria.";
constexpr int kMatchCol = 5;
constexpr int kMatchRow = 7;
constexpr int kQuestionCol = 5;
constexpr int kQuestionRow = 17;

std::uint16_t BuildSearchPrompt(ui::EntryScreen& prompt, Wording wording) {
  const std::uint16_t status = prompt.Init(kPromptArea, ui::CommonColours(), kPromptOptions);
  if (status != ui::status::kOk) return status;
  ui::Window& frame = prompt.Frame();
  ui::AddEntryFooter(frame);
  frame.SetFrame(ui::kDoubleFrame);
  frame.SetExplodeDelay(ui::kExplodeDelay);
  prompt.SetOptions(ui::entry_option::kWrap);
  const WordingTexts& texts = TextsOf(wording);
  for (std::size_t i = 0; i < texts.explanation.size(); ++i) {
    prompt.AddText(static_cast<int>(i) + 1, kTextCol, texts.explanation[i], ui::CommonColours()[ui::pair::kText]);
  }
  prompt.AddTextField("Name of Artist", 7, 5, 7, 20, 55, std::string(55, 'X'), kSearchHelp, SearchText.Bytes());
  prompt.Layout();
  return prompt.Status();
}

// The piece of the artist's name, or false when the user left the prompt.
bool AskForArtist(Wording wording) {
  SearchText = KeyText{};
  // On the stack, as every screen: a program that ends while the prompt is
  // open leaves it be instead of tearing it down after the screen is gone.
  ui::EntryScreen prompt;
  const std::uint16_t status = BuildSearchPrompt(prompt, wording);
  if (status != ui::status::kOk) ui::FailScreenInit("Error initializing entry screen: ", status);
  prompt.Draw();
  // There is no confirmation here: F2 searches at once.
  const ui::EntryOutcome outcome = ui::RunEntryScreen(prompt, [] { return true; });
  prompt.Erase();
  return outcome == ui::EntryOutcome::kAccept;
}

std::string Pattern() {
  std::string pattern(SearchText.View());
  for (char& c : pattern) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return pattern;
}

std::uint16_t InitOfferWindow(ui::Window& window) {
  const std::uint16_t status = window.Init(kOfferArea, ui::CommonColours(), kOfferOptions);
  if (status != ui::status::kOk) return status;
  window.SetExplodeDelay(ui::kExplodeDelay);
  window.AddHeader(" Record Search ", ui::HeaderPos::kTopLeft);
  window.AddHeader(" <Yes>  <No> ", ui::HeaderPos::kBottomLeft);
  window.AddHotSpot(ui::Corner::kBottomLeft, 2, 5, kHotSpotYes);
  window.AddHotSpot(ui::Corner::kBottomLeft, 9, 4, kHotSpotNo);
  return window.Status();
}

// Y or N, typed or clicked on "<Yes>" or "<No>"; nothing else counts.
bool ReadYesOrNo(const ui::Window& window) {
  for (;;) {
    const std::uint16_t k = ui::ReadKey();
    if (k == ui::key::kLeftButton) {
      const int spot = window.HotSpotUnderMouse();
      if (spot == kHotSpotYes || spot == kHotSpotNo) return spot == kHotSpotYes;
      continue;
    }
    switch (ui::key::CharOf(k)) {
      case 'Y':
      case 'y': return true;
      case 'N':
      case 'n': return false;
      default: break;
    }
  }
}

// Shows a tape that matches and asks whether it is the one: true for Y.
bool OfferTape(ui::Window& window, const TapeRecord& tape, Wording wording) {
  window.Clear();
  ui::WriteAt(kMatchCol, kMatchRow, kMatchLine, kLabel);
  for (const OfferLine& line : kOfferLines) {
    ui::WriteAt(kLabelCol, line.row, line.label, kLabel);
    const int value_col = kLabelCol + static_cast<int>(line.label.size());
    ui::WriteAt(value_col, line.row, (tape.*line.value).View(), kValue);
  }
  ui::WriteAt(kQuestionCol, kQuestionRow, TextsOf(wording).question, kLabel);
  ui::Refresh();
  return ReadYesOrNo(window);
}

// Walks the artist index from its start, offering every tape that matches
// once, until one is taken. The first tape offered is known again by its
// record number, so that two copies of one tape are both offered.
bool WalkMatches(ui::Window& window, TapeRecord& tape, TapeRecord& last_offered, std::int32_t& rec_num,
                 Wording wording) {
  const std::string pattern = Pattern();
  std::int32_t first_offered = 0;
  for (;;) {
    std::string search = pattern;  // FindNextTape hands back the key found in it
    if (!tapedb::FindNextTape(tape, tapedb::ArtistKey, rec_num, search)) return false;
    if (first_offered == 0) {
      first_offered = rec_num;
    } else if (rec_num == first_offered) {
      return false;
    }
    last_offered = tape;
    if (OfferTape(window, tape, wording)) return true;
  }
}

void ShowNoMatch(ui::Window& window) {
  window.Clear();
  ui::WriteAt(kNoMatchCol, kNoMatchRow, kNoMatch, kNoMatchAttr);
  ui::Refresh();
  platform::Pause(kNoMatchPause);
}

// A store that failed says why; one that had nothing to change does not.
void ReportIfFailed(bool stored) {
  if (!stored && !isam::IsamStatus.Ok) ReportStoreFailure(isam::IsamStatus);
}

// What follows a Y: the tape changed on the form (the search window stays
// beneath it) and stored, or deleted at once.
void TakeTape(ui::Window& window, TapeRecord& tape, const TapeRecord& offered, std::int32_t rec_num, Wording wording) {
  if (wording == Wording::kEdit && RunTapeForm(tape) == ui::EntryOutcome::kQuit) EditCancelled = true;
  window.Erase();
  ui::SetCursorShape(ui::CursorShape::kNormal);
  if (EditCancelled) return;
  isam::ClearIsamStatus();
  if (wording == Wording::kEdit) {
    ReportIfNotUpdated(tapedb::UpdateTape(tape, offered, rec_num), tape);
  } else {
    ReportIfFailed(tapedb::DeleteTape(tape, rec_num));
  }
}

void SearchAndTake(TapeRecord& tape, Wording wording) {
  TapeRecord last_offered;
  MakeBlankTape(tape);
  MakeBlankTape(last_offered);
  EditCancelled = false;
  isam::ClearKey(tapedb::TapeFileblock, tapedb::ArtistKey);
  ui::PrepareEntryScreens(help::ShowHelp, help::HelpKeyHook);
  if (!AskForArtist(wording)) {
    EditCancelled = true;
    return;
  }
  ui::Window window;
  const std::uint16_t status = InitOfferWindow(window);
  if (status != ui::status::kOk) ui::FailScreenInit("Init error: ", status);
  window.Draw();
  ui::SetCursorShape(ui::CursorShape::kHidden);
  std::int32_t rec_num = 0;
  if (WalkMatches(window, tape, last_offered, rec_num, wording)) {
    TakeTape(window, tape, last_offered, rec_num, wording);
    return;
  }
  ShowNoMatch(window);
  EditCancelled = true;
  window.Erase();
  ui::SetCursorShape(ui::CursorShape::kNormal);
}

}  // namespace

void EditTapeBySearch(TapeRecord& tape) { SearchAndTake(tape, Wording::kEdit); }
void DeleteTapeBySearch(TapeRecord& tape) { SearchAndTake(tape, Wording::kDelete); }

}  // namespace records
