#include "help/help_topics.h"

#include <gtest/gtest.h>

#include <string>

namespace help {
namespace {

// The topic numbers that the screens ask for, with the name each must carry.
struct AskedTopic {
  uint16_t number;
  std::string_view name;
};
// clang-format off
constexpr AskedTopic kAskedTopics[] = {
    {1, "Add a new record"},           {2, "Delete an existing record"},
    {3, "Update a record"},            {4, "Browse database"},
    {5, "Rebuild database"},           {6, "Print label"},
    {7, "Configure printer"},          {8, "Filename of database"},
    {9, "Quit program"},               {10, "IBM Extended Character set"},
    {11, "Printer port"},              {12, "Start compressed print"},
    {13, "Stop compressed print"},     {14, "Form Feed"},
    {15, "8 Lines Per Inch"},          {16, "Reset Power-up State"},
    {17, "Database filename"},         {20, "Date Recorded"},
    {21, "Noise Reduction"},           {22, "Bias"},
    {23, "Artist"},                    {24, "Side A Title"},
    {25, "Side B Title"},              {26, "Tracks On Side A"},
    {27, "Tracks On Side B"},          {28, "Name of Artist"},
    {30, "Help and the function keys"}, {31, "Browse screen"},
    {33, "Dialog buttons"},
};
// clang-format on

// What a topic says against what the program does: a claim each must make,
// and a wrong one each once made. Pages are joined with their line ends
// turned to blanks.
struct Claim {
  uint16_t number;
  std::string_view says;
  std::string_view never;
};
// clang-format off
constexpr Claim kClaims[] = {
    {18, "first character you type replaces", "The tape form and the search prompt add"},
    {18, "In overwrite mode (after Ins) it overwrites only the character", ""},
    {7,  "COM2; or PDF", ""},
    {7,  "or CUPS", ""},
    {6,  "Leaving \"Browse database\" makes the tape left highlighted", ""},
    // Its Help button opens "Dialog buttons", not this topic.
    {6,  "for the PDF and CUPS ports it says where Ok sends the label", "Help     this text"},
    {8,  "opens the database it had again and keeps its name", "writes the reason and ends"},
    {8,  "An empty name is refused", ""},
};
// clang-format on

std::string TopicText(uint16_t number) {
  const HelpTopic* topic = FindHelpTopic(number);
  if (topic == nullptr) return {};
  std::string text;
  for (std::string_view page : topic->pages) {
    for (std::string_view line : PageLines(page)) text += std::string(line) + " ";
  }
  return text;
}

TEST(HelpTopics, SayWhatTheProgramDoes) {
  for (const Claim& c : kClaims) {
    const std::string text = TopicText(c.number);
    EXPECT_NE(text.find(c.says), std::string::npos) << "topic " << c.number << ": " << c.says;
    if (!c.never.empty()) {
      EXPECT_EQ(text.find(c.never), std::string::npos) << "topic " << c.number << ": " << c.never;
    }
  }
}

TEST(HelpTopics, EveryTopicAskedForExists) {
  for (const AskedTopic& asked : kAskedTopics) {
    const HelpTopic* topic = FindHelpTopic(asked.number);
    ASSERT_NE(topic, nullptr) << "topic " << asked.number;
    EXPECT_EQ(topic->number, asked.number);
    EXPECT_EQ(topic->name, asked.name);
  }
}

TEST(HelpTopics, NumberedFromOneWithoutGaps) {
  const auto topics = HelpTopics();
  // 33 is the highest number in kAskedTopics, so a table cut short stops here before the numbering
  // is compared.
  ASSERT_GE(topics.size(), 33u);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    EXPECT_EQ(topics[i].number, i + 1);
  }
}

TEST(HelpTopics, FindRefusesNumbersOutsideTheTable) {
  // The bounds follow the table's size, so adding a topic needs no change here: with 33 topics, 0
  // and 34 are refused and 33 is found.
  const uint16_t last = static_cast<uint16_t>(HelpTopics().size());
  EXPECT_EQ(FindHelpTopic(0), nullptr);
  EXPECT_EQ(FindHelpTopic(last + 1), nullptr);
  EXPECT_EQ(FindHelpTopic(0xFFFF), nullptr);
  EXPECT_EQ(FindHelpTopic(last)->number, last);
}

TEST(HelpTopics, NamesFitTheTitle) {
  for (const HelpTopic& topic : HelpTopics()) {
    EXPECT_FALSE(topic.name.empty()) << "topic " << topic.number;
    EXPECT_LE(topic.name.size(), kHelpNameWidth) << "topic " << topic.number;
  }
}

// Every page fits the text area and holds only characters that draw as
// glyphs: no control bytes except the line end and the music note 0x0E.
TEST(HelpTopics, EveryPageFitsTheWindow) {
  for (const HelpTopic& topic : HelpTopics()) {
    ASSERT_FALSE(topic.pages.empty()) << "topic " << topic.number;
    for (std::size_t p = 0; p < topic.pages.size(); ++p) {
      const auto lines = PageLines(topic.pages[p]);
      const std::string where = "topic " + std::to_string(topic.number) + " page " + std::to_string(p + 1);
      EXPECT_LE(lines.size(), kHelpPageLines) << where;
      EXPECT_FALSE(lines.front().empty()) << where << " starts with a blank line";
      EXPECT_FALSE(lines.back().empty()) << where << " ends with a blank line";
      for (std::string_view line : lines) {
        EXPECT_LE(line.size(), kHelpLineWidth) << where << ": " << line;
        for (unsigned char c : line) {
          EXPECT_TRUE(c >= 0x20 || c == 0x0E) << where << ": byte " << int(c);
        }
        EXPECT_TRUE(line.empty() || line.back() != ' ') << where << ": trailing blank";
      }
    }
  }
}

TEST(HelpTopics, PageLinesSplitsAtLineEnds) {
  struct Case {
    std::string_view page;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"one", {"one"}},
      {"one\ntwo", {"one", "two"}},
      {"one\n\nthree", {"one", "", "three"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(PageLines(c.page), c.lines) << c.page;
}

}  // namespace
}  // namespace help
