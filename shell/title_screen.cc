// The title screen: the name in block letters, the name again in coloured
// type, the version and a prompt, on a frameless full-screen form whose one
// invisible field takes the key press.
#include <array>
#include <cstdint>

#include "shell/shell.h"
#include "sondrix_version.h"
#include "ui/ui.h"

namespace shell {
namespace {

// A horizontal bar of a block letter: row 0-4 within the letter, first
// column within its 9-column cell, length.
struct Bar {
  int row, col, len;
};
struct BlockLetter {
  std::array<Bar, 12> bars;
  int count;
};

constexpr int kLetterWidth = 9;
constexpr int kLetterGap = 2;
constexpr int kFirstLetterCol = 3;
constexpr int kFirstLetterRow = 5;

// "SONDRIX", each letter five rows of bars.
// clang-format off
constexpr std::array<BlockLetter, 7> kName = {{
    {{{{0, 0, 9}, {1, 0, 2}, {2, 0, 9}, {3, 7, 2}, {4, 0, 9}}}, 5},                          // S
    {{{{0, 0, 9}, {1, 0, 2}, {1, 7, 2}, {2, 0, 2}, {2, 7, 2}, {3, 0, 2}, {3, 7, 2}, {4, 0, 9}}}, 8},  // O
    {{{{0, 0, 3}, {0, 7, 2}, {1, 0, 2}, {1, 3, 2}, {1, 7, 2}, {2, 0, 2}, {2, 4, 2}, {2, 7, 2}, {3, 0, 2}, {3, 5, 4},
      {4, 0, 2}, {4, 6, 3}}},
     12},  // N
    {{{{0, 0, 8}, {1, 0, 2}, {1, 7, 2}, {2, 0, 2}, {2, 7, 2}, {3, 0, 2}, {3, 7, 2}, {4, 0, 8}}}, 8},  // D
    {{{{0, 0, 9}, {1, 0, 2}, {1, 7, 2}, {2, 0, 9}, {3, 0, 2}, {3, 5, 3}, {4, 0, 2}, {4, 7, 2}}}, 8},  // R
    {{{{0, 0, 9}, {1, 3, 3}, {2, 3, 3}, {3, 3, 3}, {4, 0, 9}}}, 5},                          // I
    {{{{0, 0, 2}, {0, 7, 2}, {1, 1, 3}, {1, 5, 3}, {2, 3, 3}, {3, 1, 3}, {3, 5, 3}, {4, 0, 2}, {4, 7, 2}}}, 9},
}};
// clang-format on

constexpr ui::AttrPair kBlockAttr = {0x09, 0x0F};
constexpr ui::AttrPair kCapitalAttr = {0x0C, 0x0F};
constexpr ui::AttrPair kLowerAttr = {0x0A, 0x07};
constexpr ui::AttrPair kVersionAttr = {0x0F, 0x0F};
constexpr ui::AttrPair kPromptAttr = {0x0E, 0x0F};

void AddBlockName(ui::EntryScreen& form) {
  for (std::size_t i = 0; i < kName.size(); ++i) {
    const int left = kFirstLetterCol + static_cast<int>(i) * (kLetterWidth + kLetterGap);
    for (int b = 0; b < kName[i].count; ++b) {
      const Bar& bar = kName[i].bars[static_cast<std::size_t>(b)];
      form.AddLine(kFirstLetterRow + bar.row, left + bar.col, bar.len, 0xDB, 0xDB, 0xB0, kBlockAttr);
    }
  }
}

void AddTexts(ui::EntryScreen& form) {
  form.AddText(12, 37, "S", kCapitalAttr);
  form.AddText(12, 38, "ondrix", kLowerAttr);
  form.AddText(14, 35, "Version " SONDRIX_VERSION, kVersionAttr);
  form.AddText(24, 29, "Press any key to continue.", kPromptAttr);
}

}  // namespace

void ShowTitleScreen() {
  ui::ClearWindow();
  ui::ShowPointerIfMouse();
  // The form takes its text and field colours from the set: black letters
  // on black make the one field invisible.
  ui::ColourSet& colours = ui::CommonColours();
  colours[ui::pair::kText] = {0x09, 0x0F};
  colours[ui::pair::kField] = {0x00, 0x00};
  std::array<std::uint8_t, 2> key_field = {1, ' '};
  ui::EntryScreen form;
  std::uint16_t status = form.Init({1, 1, 80, 25}, colours, ui::window_option::kExplode);
  if (status == 0) {
    form.Frame().SetExplodeDelay(ui::kExplodeDelay);
    AddBlockName(form);
    AddTexts(form);
    form.AddTextField("", 24, 55, 24, 55, 1, "X", 0, key_field);
    form.SetOptions(ui::entry_option::kEndAfterKey);
    status = form.Layout();
  }
  colours[ui::pair::kText] = ui::kCommonColours[ui::pair::kText];
  colours[ui::pair::kField] = ui::kCommonColours[ui::pair::kField];
  if (status != 0) FailScreenInit("Error initializing entry screen: ", status);

  key_field = {1, ' '};
  form.Draw();
  form.Process();
  form.Erase();
  ui::HideMouse();
}

}  // namespace shell
