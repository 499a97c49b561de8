// The tape entry form: a 59-row form in a 22-row window that scrolls, on
// which a tape is typed in or changed. It edits the tape the form's pointer
// designates in place and stores nothing itself.
//
// Form rows (row 1 is the top of the inner area scrolled to the top):
//    4  " Please enter the following information in the fields provided."
//    7  Date Recorded      field 0, width 18
//    9  Noise Reduction    field 1, choice
//   11  Bias               field 2, choice
//   13  Artist             field 3, width 55
//   15  Side A Title       field 4, width 55
//   17  Side B Title       field 5, width 55
//   19  "Tracks On Side A"
//   21-38  side A: track n at column 6 (fields 6, 8, ...), track n + 18 at 46 (7, 9, ...)
//   40  "Tracks On Side B"
//   42-59  side B: track n at column 6 (fields 42, 44, ...), n + 18 at 46 (43, 45, ...)
#include <string>
#include <vector>

#include "help/help.h"
#include "records/records.h"
#include "ui/ui.h"

namespace records {

using tapedb::BiasField;
using tapedb::ChoiceText;
using tapedb::CycleChoice;
using tapedb::NoiseReductionField;
using tapedb::SideTracks;

bool EditCancelled = false;

namespace {

constexpr ui::Rect kFormArea = {2, 2, 79, 23};
constexpr int kFormRows = 59;
constexpr int kFormCols = 78;
constexpr unsigned kWindowOptions = ui::window_option::kFramed | ui::window_option::kExplode;

struct FixedText {
  int row, col;
  std::string_view text;
};
constexpr FixedText kFixedTexts[] = {
    {4, 1, " Please enter the following information in the fields provided."},
    {19, 32, "Tracks On Side A"},
    {40, 32, "Tracks On Side B"},
};

// The fields above the tracks, in the order they are created (fields 0-5).
enum class Binding { kDate, kNoise, kBias, kArtist, kSideA, kSideB };
struct HeadField {
  std::string_view prompt;
  int row;
  int width;
  std::uint16_t help;
  Binding bound;
};
// clang-format off
constexpr HeadField kHeadFields[] = {
    {"Date Recorded", 7, 18, help::topic::kDateRecorded, Binding::kDate},
    {"Noise Reduction", 9, 7, help::topic::kNoiseReduction, Binding::kNoise},
    {"Bias", 11, 7, help::topic::kBias, Binding::kBias},
    {"Artist", 13, 55, help::topic::kArtist, Binding::kArtist},
    {"Side A Title", 15, 55, help::topic::kSideATitle, Binding::kSideA},
    {"Side B Title", 17, 55, help::topic::kSideBTitle, Binding::kSideB},
};
// clang-format on
constexpr int kPromptCol = 4;
constexpr int kHeadFieldCol = 20;

struct TrackSide {
  int first_row;
  std::uint16_t help;
  SideTracks TapeRecord::*tracks;
};
constexpr TrackSide kTrackSides[] = {
    {21, help::topic::kTracksSideA, &TapeRecord::SideATracks},
    {42, help::topic::kTracksSideB, &TapeRecord::SideBTracks},
};
constexpr int kTracksPerColumn = 18;
constexpr int kTrackWidth = 30;
// Prompt and field columns of the left (tracks 1-18) and right (19-36) column.
constexpr int kTrackPromptCol[] = {3, 43};
constexpr int kTrackFieldCol[] = {6, 46};

constexpr std::string_view kHint = "Press <+>, <->, or <Space>";
constexpr std::string_view kNoHint = "                           ";  // 27 blanks
constexpr int kHintCol = 40;
constexpr int kHintRow = 25;
constexpr ui::Attr kHintAttr = 0x0F;

std::span<std::uint8_t> Bound(TapeRecord& tape, Binding b) {
  switch (b) {
    case Binding::kDate: return tape.DateRecorded.Bytes();
    case Binding::kNoise: return tape.NoiseReduction.Bytes();
    case Binding::kBias: return tape.Bias.Bytes();
    case Binding::kArtist: return tape.Artist.Bytes();
    case Binding::kSideA: return tape.SideATitle.Bytes();
    case Binding::kSideB: return tape.SideBTitle.Bytes();
  }
  return {};
}

// The choice fields are stepped through the tape's own lists.
void StepChoice(std::span<std::uint8_t> value, int field, int step) {
  auto& choice = *reinterpret_cast<ChoiceText*>(value.data());
  CycleChoice(choice, static_cast<std::uint16_t>(field), static_cast<std::int16_t>(step));
}

// Shows how a choice field is changed while the cursor is in one.
void ChoiceHint(int field) {
  const bool choice = field == NoiseReductionField || field == BiasField;
  ui::WriteAt(kHintCol, kHintRow, choice ? kHint : kNoHint, kHintAttr);
}

void AddHeadFields(ui::EntryScreen& form, TapeRecord& tape) {
  for (const HeadField& f : kHeadFields) {
    const std::span<std::uint8_t> bound = Bound(tape, f.bound);
    if (f.bound == Binding::kNoise || f.bound == Binding::kBias) {
      form.AddChoiceField(f.prompt, f.row, kPromptCol, f.row, kHeadFieldCol, f.width, f.help, bound, StepChoice);
    } else {
      form.AddTextField(f.prompt, f.row, kPromptCol, f.row, kHeadFieldCol, f.width,
                        std::string(static_cast<std::size_t>(f.width), 'X'), f.help, bound);
    }
  }
}

// Created row by row: the left track, then the right one.
void AddTrackFields(ui::EntryScreen& form, TapeRecord& tape) {
  const std::string picture(kTrackWidth, 'X');
  for (const TrackSide& side : kTrackSides) {
    SideTracks& tracks = tape.*side.tracks;
    for (int n = 1; n <= kTracksPerColumn; ++n) {
      const int row = side.first_row + n - 1;
      for (int column = 0; column < 2; ++column) {
        const int track = n + column * kTracksPerColumn;
        form.AddTextField(std::to_string(track), row, kTrackPromptCol[column], row, kTrackFieldCol[column], kTrackWidth,
                          picture, side.help, tracks[static_cast<std::size_t>(track - 1)].Bytes());
      }
    }
  }
}

// Down each track column before across: the fields above the tracks, then
// per side the left column's fields and the right column's.
std::vector<int> FieldOrder() {
  std::vector<int> order;
  for (int f = 0; f < static_cast<int>(std::size(kHeadFields)); ++f) order.push_back(f);
  const int first_track = static_cast<int>(order.size());
  for (int side = 0; side < 2; ++side) {
    for (int column = 0; column < 2; ++column) {
      for (int n = 0; n < kTracksPerColumn; ++n) {
        order.push_back(first_track + side * 2 * kTracksPerColumn + column + 2 * n);
      }
    }
  }
  return order;
}

void AddFrame(ui::Window& frame) {
  ui::AddEntryFooter(frame);
  frame.AddHeader(" PgUp/PgDn ", ui::HeaderPos::kBottomRight);
  frame.SetFrame(ui::kDoubleFrame);
  frame.SetExplodeDelay(ui::kExplodeDelay);
  frame.AddHeader("CASSETTE TAPE DATABASE", ui::HeaderPos::kTopCentre);
  frame.AddScrollBar(ui::Edge::kRight, 2, 0, kFormRows);
  frame.SetSlider(ui::Edge::kRight, 0);
}

// Builds the form on `tape`: 0, else the toolkit's status of the step that
// failed.
std::uint16_t BuildTapeForm(ui::EntryScreen& form, TapeRecord& tape) {
  const std::uint16_t status = form.Init(kFormArea, ui::CommonColours(), kWindowOptions, kFormRows, kFormCols);
  if (status != ui::status::kOk) return status;
  AddFrame(form.Frame());
  form.SetOptions(ui::entry_option::kWrap);
  form.SetFieldEntryHook(ChoiceHint);
  for (const FixedText& t : kFixedTexts) form.AddText(t.row, t.col, t.text, ui::CommonColours()[ui::pair::kText]);
  AddHeadFields(form, tape);
  AddTrackFields(form, tape);
  form.SetFieldOrder(FieldOrder());
  form.Layout();
  return form.Status();
}

}  // namespace

ui::EntryOutcome RunTapeForm(TapeRecord& tape) {
  // The screen that called shows its pointer while it runs.
  const bool pointer_shown = ui::MouseShown();
  ui::ClearWindow();
  ui::PrepareEntryScreens(help::ShowHelp, help::HelpKeyHook);
  // On the stack, as every screen: a program that ends while the form is
  // open (a hangup, a fatal engine error) leaves it be instead of tearing
  // it down after the screen is gone.
  ui::EntryScreen form;
  const std::uint16_t status = BuildTapeForm(form, tape);
  if (status != ui::status::kOk) ui::FailScreenInit("Error initializing entry screen: ", status);
  form.Draw();
  const ui::EntryOutcome outcome =
      ui::RunEntryScreen(form, [] { return ui::ConfirmFinishedEditing(help::topic::kDialogButtons); });
  if (!pointer_shown) ui::HideMouse();
  form.Erase();
  return outcome;
}

}  // namespace records
