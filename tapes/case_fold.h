// Text compared without regard to case, as find and labels --artist match
// it: code page 437's letters by their lower-case byte (a-z, and the
// accented letters the code page has in both cases, so that "MOTÖR" holds
// in "Motörhead").
#pragma once

#include <string>
#include <string_view>

namespace tapes {

std::string CaseFolded(std::string_view cp437);
// Whether `text` holds `folded` (made by CaseFolded) in either case.
bool HoldsFolded(std::string_view text, const std::string& folded);

}  // namespace tapes
