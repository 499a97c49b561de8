#include "tapes/case_fold.h"

#include <array>

namespace tapes {
namespace {

constexpr std::array<unsigned char, 256> MakeFolding() {
  std::array<unsigned char, 256> fold{};
  for (int b = 0; b < 256; ++b) fold[b] = static_cast<unsigned char>(b);
  for (int b = 'A'; b <= 'Z'; ++b) fold[b] = static_cast<unsigned char>(b - 'A' + 'a');
  // Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ
  constexpr unsigned char Pairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84},
                                        {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4}};
  for (const auto& pair : Pairs) fold[pair[0]] = pair[1];
  return fold;
}
constexpr std::array<unsigned char, 256> Folding = MakeFolding();

}  // namespace

std::string CaseFolded(std::string_view cp437) {
  std::string folded(cp437);
  for (char& c : folded) c = static_cast<char>(Folding[static_cast<unsigned char>(c)]);
  return folded;
}

bool HoldsFolded(std::string_view text, const std::string& folded) {
  return CaseFolded(text).find(folded) != std::string::npos;
}

}  // namespace tapes
