#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

struct GlyphCase {
  std::uint8_t byte;
  char32_t glyph;
};

// The glyphs the screens lean on: control-range symbols, box drawing,
// blocks, letters above 0x7F.
// clang-format off
constexpr GlyphCase kGlyphs[] = {
    {0x01, U'\u263A'}, {0x04, U'\u2666'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'},
    {0x1B, U'\u2190'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
    {0x82, U'\u00E9'}, {0xB0, U'\u2591'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'},
    {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xBE, U'\u255B'}, {0xB8, U'\u2555'}, {0xC4, U'\u2500'},
    {0xC5, U'\u253C'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD4, U'\u2558'},
    {0xD5, U'\u2552'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
};
// clang-format on

TEST(Codepage, BytesShowTheirPcGlyphs) {
  for (const GlyphCase& c : kGlyphs) {
    EXPECT_EQ(platform::Cp437Glyph(c.byte), c.glyph) << std::hex << int{c.byte};
  }
}

TEST(Codepage, EveryGlyphTypesBackAsItsByte) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. Byte
  // 0 is not covered.
  for (int b = 1; b < 256; ++b) {
    const auto back = platform::Cp437Byte(platform::Cp437Glyph(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(Codepage, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t c : {U'\u20AC', U'\u0153', U'\u4E2D', U'\U0001F600'}) {
    EXPECT_FALSE(platform::Cp437Byte(c).has_value()) << static_cast<unsigned>(c);
  }
}

TEST(Codepage, TextsRoundTripThroughUtf8) {
  // A hex escape takes in every hex digit that follows, so the space after \xBB also keeps the C
  // of the next word out of it.
  const std::string cp437 = "\xC9\xCD\xBB Caf\x82 \x04\x7F";
  EXPECT_EQ(platform::Cp437ToUtf8(cp437), "╔═╗ Café ♦⌂");
  EXPECT_EQ(platform::Utf8ToCp437("╔═╗ Café ♦⌂"), cp437);
  // The three UTF-8 bytes of the euro sign become one question mark, not three.
  EXPECT_EQ(platform::Utf8ToCp437("1 €"), "1 ?");
}

}  // namespace
