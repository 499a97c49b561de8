// Text typed or imported as Unicode, folded into what code page 437 can
// store and print. A character the code page holds as a printable glyph is
// kept as its byte (é, ö, ñ). Any other character takes the nearest form the
// code page has: the same letter with fewer accents (ǘ → ü), else ICU's
// Latin-ASCII form (ń → n, Ł → L, — → -, … → ...). The glyphs at bytes
// 01h-1Fh and 7Fh are printer control codes once a label is printed, so
// they count as missing: • becomes ∙ (F9h), → becomes "->", and one with no
// plain form (♪, §, ⌂) has no fold. No fold ever yields such a byte.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The code page 437 bytes for one character: its own byte when the code
// page draws it as a printable glyph, else its fold (one byte or several);
// empty when the character has no fold. The non-breaking space folds to a
// plain blank, so that searches and sorting see the blank the user sees.
std::string FoldToCodePage(char32_t c);

struct FoldedText {
  std::string text;           // code page 437 bytes; empty when refused
  bool folded = false;        // some character was stored in another form
  bool refused = false;       // some character has no fold
  char32_t refused_char = 0;  // the first such character
};

// A whole UTF-8 text, composed first (NFC) so that a letter typed as a base
// letter and a combining accent counts as one. Refused at the first
// character with no fold; a malformed UTF-8 sequence is refused too, with
// refused_char U+FFFD.
FoldedText FoldUtf8ToCodePage(std::string_view utf8);

}  // namespace platform
