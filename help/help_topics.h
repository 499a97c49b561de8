// The help texts: numbered topics compiled into the program. Each topic has a
// name (shown in the help index and as the topic's title) and one or more
// pages of code page 437 text. A page is a run of lines separated by '\n'
// that fits the help window's text area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace help {

// The text area of a page: the help window's 60 x 18 inner area less a blank
// row above and below and a blank column on either side.
inline constexpr std::size_t kHelpPageLines = 16;
inline constexpr std::size_t kHelpLineWidth = 58;
// A name must fit the centred title " name " of at most 40 characters.
inline constexpr std::size_t kHelpNameWidth = 38;

struct HelpTopic {
  uint16_t number;
  std::string_view name;
  std::span<const std::string_view> pages;
};

// Every topic, numbered 1, 2, ... without gaps, in number order.
std::span<const HelpTopic> HelpTopics();

// The topic with this number, or nullptr when there is none.
const HelpTopic* FindHelpTopic(uint16_t number);

// The lines of one page, without their line ends.
std::vector<std::string_view> PageLines(std::string_view page);

}  // namespace help
