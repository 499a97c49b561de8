#include "platform/text_fold.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/codepage.h"

namespace {

struct FoldCase {
  char32_t c;
  const char* bytes;  // code page 437; "" for no fold
};

// clang-format off
constexpr FoldCase kFolds[] = {
    // The code page's own printable glyphs stay as they are.
    {U'A', "A"}, {U'é', "\x82"}, {U'ö', "\x94"}, {U'ñ', "\xA4"}, {U'Ñ', "\xA5"}, {U'ß', "\xE1"},
    {U'·', "\xFA"}, {U'½', "\xAB"}, {U'═', "\xCD"},
    // Letters the code page lacks: the letter with the accent it has, else the base letter.
    {U'ń', "n"}, {U'Ł', "L"}, {U'ř', "r"}, {U'ș', "s"}, {U'ø', "o"}, {U'Ż', "Z"}, {U'À', "A"},
    {U'ǘ', "\x81"}, {U'ḗ', "\x82"}, {U'Ǟ', "\x8E"},
    // Typographic punctuation.
    {U'–', "-"}, {U'—', "-"}, {U'‘', "'"}, {U'’', "'"}, {U'‚', "'"}, {U'“', "\""}, {U'”', "\""},
    {U'„', "\""}, {U'…', "..."}, {U'\u00A0', " "},
    // The glyphs of the control bytes never come out as those bytes.
    {U'•', "\xF9"}, {U'→', "->"}, {U'←', "<-"}, {U'↔', "<->"}, {U'‼', "!!"},
    {U'♪', ""}, {U'♀', ""}, {U'↕', ""}, {U'§', ""}, {U'¶', ""}, {U'⌂', ""}, {U'☺', ""}, {U'▲', ""},
    // Control characters themselves, and what has no Latin form.
    {U'\t', ""}, {U'\r', ""}, {U'\x7F', ""}, {U'\0', ""}, {U'€', ""}, {U'中', ""}, {U'\u0301', ""},
};
// clang-format on

TEST(TextFold, CharactersFoldIntoPrintableCodePageBytes) {
  for (const FoldCase& f : kFolds) {
    EXPECT_EQ(platform::FoldToCodePage(f.c), f.bytes) << "U+" << std::hex << static_cast<unsigned>(f.c);
  }
}

TEST(TextFold, NoCharacterFoldsToAControlByte) {
  for (char32_t c = 0; c < 0x3000; ++c) {
    for (char b : platform::FoldToCodePage(c)) {
      const auto u = static_cast<unsigned char>(b);
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

struct TextCase {
  const char* utf8;
  const char* cp437;
  bool folded;
  bool refused;
  char32_t refused_char;
};

// clang-format off
const TextCase kTexts[] = {
    {"Abbey Road",                    "Abbey Road",                  false, false, 0},
    {"",                              "",                            false, false, 0},
    {"Café Motörhead",                "Caf\x82 Mot\x94rhead",        false, false, 0},
    {"Cafe\u0301",                    "Caf\x82",                     false, false, 0},  // composed first
    {"Orchestra of Gdańsk and Łódź",  "Orchestra of Gdansk and L\xA2" "dz", true, false, 0},
    {"Rock — Live … “Best”",          "Rock - Live ... \"Best\"",    true,  false, 0},
    {"A • B",                         "A \xF9 B",                    true,  false, 0},
    {"Track ♪ one",                   "",                            false, true,  U'♪'},
    {"Ok\tthen",                      "",                            false, true,  U'\t'},
    {"bad \xC3 byte",                 "",                            false, true,  U'\uFFFD'},
    {"cut \xE2\x80",                  "",                            false, true,  U'\uFFFD'},
    {"ń then €",                      "",                            true,  true,  U'€'},
};
// clang-format on

TEST(TextFold, TextsFoldOrAreRefusedAtTheFirstCharacterWithoutFold) {
  for (const TextCase& t : kTexts) {
    const platform::FoldedText f = platform::FoldUtf8ToCodePage(t.utf8);
    EXPECT_EQ(f.text, t.cp437) << t.utf8;
    EXPECT_EQ(f.folded, t.folded) << t.utf8;
    EXPECT_EQ(f.refused, t.refused) << t.utf8;
    EXPECT_EQ(f.refused_char, t.refused_char) << t.utf8;
  }
}

// Import and the form may fold on several threads at once.
TEST(TextFold, FoldsAlikeOnManyThreads) {
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] {
      for (int n = 0; n < 200; ++n) results[i] = platform::FoldUtf8ToCodePage("Łódź — ń").text;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results)
    EXPECT_EQ(r, "L\xA2"
                 "dz - n");
}

}  // namespace
