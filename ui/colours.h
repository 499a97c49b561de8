// Attribute bytes and colour sets. Every attribute is given as a pair, the
// value for a colour display and the value for a monochrome one; the pair's
// number in a colour set names its role (text, frame, selected line, ...).
#pragma once

#include <array>
#include <cstdint>

namespace ui {

using Attr = std::uint8_t;

struct AttrPair {
  Attr colour;
  Attr mono;
};

// A colour set of N pairs, numbered from 1 as the program's tables number them.
template <int N>
struct ColourSetOf {
  std::array<AttrPair, N> pairs;
  constexpr AttrPair& operator[](int number) { return pairs[static_cast<std::size_t>(number - 1)]; }
  constexpr const AttrPair& operator[](int number) const { return pairs[static_cast<std::size_t>(number - 1)]; }
};

using ColourSet = ColourSetOf<31>;
using DialogColourSet = ColourSetOf<11>;

// The common colour set, passed to every window, menu, entry screen, pick
// list, dialog and the help window.
// clang-format off
inline constexpr ColourSet kCommonColours = {{{
    {0x30, 0x07}, {0x31, 0x0F}, {0x71, 0x0F}, {0x71, 0x0F}, {0x08, 0x0F}, {0x1F, 0x70}, {0x30, 0x0F},
    {0x3F, 0x07}, {0x17, 0x07}, {0x31, 0x0F}, {0x1F, 0x70}, {0x07, 0x07}, {0x07, 0x07}, {0x07, 0x0F},
    {0x07, 0x0F}, {0x3E, 0x0F}, {0x3F, 0x70}, {0x1E, 0x0F}, {0x31, 0x0F}, {0x1E, 0x0F}, {0x1F, 0x70},
    {0x17, 0x07}, {0x3F, 0x0F}, {0x1F, 0x0F}, {0x3F, 0x70}, {0x35, 0x0F}, {0x31, 0x0F}, {0x34, 0x70},
    {0x3E, 0x07}, {0x3F, 0x70}, {0x4F, 0x70},
}}};
// clang-format on

// The further pairs passed to every dialog box.
// clang-format off
inline constexpr DialogColourSet kDialogColours = {{{
    {0x0F, 0x0F}, {0x03, 0x70}, {0x3F, 0x70}, {0x1E, 0x70}, {0x1F, 0x70}, {0x70, 0x07},
    {0x38, 0x07}, {0x70, 0x70}, {0x07, 0x07}, {0x7F, 0x70}, {0x7F, 0x70},
}}};
// clang-format on

// What the toolkit draws with each pair of the common set.
namespace pair {
inline constexpr int kText = 1;             // window text, menu items, list items
inline constexpr int kSelected = 6;         // the highlighted line
inline constexpr int kFrame = 7;            // frame characters
inline constexpr int kHeader = 8;           // headers on the frame
inline constexpr int kPrompt = 10;          // field prompts
inline constexpr int kField = 11;           // entry fields
inline constexpr int kLetter = 16;          // a menu item's selection letter
inline constexpr int kScrollBar = 17;       // scroll bar arrows and track
inline constexpr int kSelectedLetter = 20;  // the selection letter of the highlighted item
inline constexpr int kBold = 23;            // emphasised text (help pages)
inline constexpr int kSlider = 25;          // scroll bar slider
inline constexpr int kMouse = 31;           // the mouse pointer
}  // namespace pair

// What dialogs draw with each pair of the dialog set.
namespace dialog_pair {
inline constexpr int kFocusedButton = 5;
inline constexpr int kButton = 6;
inline constexpr int kDefaultButton = 10;
}  // namespace dialog_pair

// See-through shadows dim what lies beneath to this attribute.
inline constexpr AttrPair kShadowAttr = {0x08, 0x07};

// The program's working copy of the common set; a screen may change a pair
// and restore it (the title screen does).
ColourSet& CommonColours();

// True on a display without colours: the second value of every pair counts.
bool Monochrome();
// The value of a pair that the display uses.
Attr Pick(AttrPair pair);

}  // namespace ui
