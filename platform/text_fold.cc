#include "platform/text_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr char32_t kBullet = U'\u2022';
constexpr char kBulletOperatorByte = '\xF9';  // ∙, the printable bullet
constexpr char32_t kReplacement = U'\uFFFD';

// Latin-ASCII turns the low quotation marks into commas; on a label they
// are quotation marks.
constexpr char16_t kRules[] = u"[\\u201A\\u201B] > \\'; [\\u201E\\u201F] > \\\"; "
                              u"::Latin-ASCII;";

std::optional<std::uint8_t> PrintableByte(char32_t c) {
  const auto b = Cp437Byte(c);
  if (!b || *b < 0x20 || *b == 0x7F) return std::nullopt;
  return b;
}

// A transliterator is not safe to share between threads; each thread
// clones its own from the one built from the rules.
const icu::Transliterator* FoldRules() {
  static const std::unique_ptr<icu::Transliterator> rules = [] {
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createFromRules(
        "sondrix-fold", icu::UnicodeString(kRules), UTRANS_FORWARD, where, status));
    if (U_FAILURE(status)) t.reset();
    return t;
  }();
  return rules.get();
}

icu::Transliterator* ThreadFoldRules() {
  thread_local std::unique_ptr<icu::Transliterator> mine(FoldRules() ? FoldRules()->clone() : nullptr);
  return mine.get();
}

// Every character of the text as its printable byte, or nothing.
std::string PrintableBytes(const icu::UnicodeString& text) {
  std::string out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const auto b = PrintableByte(static_cast<char32_t>(text.char32At(i)));
    if (!b) return {};
    out += static_cast<char>(*b);
  }
  return out;
}

// The letter with some of its accents, when the code page holds that:
// ǘ (u, diaeresis, acute) keeps its diaeresis as ü. Larger sets of accents
// are tried first, and among equal sets those nearer the letter.
std::string WithFewerAccents(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString parts;
  if (!nfd->getDecomposition(static_cast<UChar32>(c), parts)) return {};
  std::vector<UChar32> marks;
  for (int32_t i = parts.moveIndex32(0, 1); i < parts.length(); i = parts.moveIndex32(i, 1)) {
    marks.push_back(parts.char32At(i));
  }
  constexpr std::size_t kMostMarks = 4;
  if (marks.empty() || marks.size() > kMostMarks) return {};
  const UChar32 base = parts.char32At(0);
  const unsigned all = (1u << marks.size()) - 1;
  for (std::size_t keep = marks.size() - 1; keep >= 1; --keep) {
    for (unsigned set = 1; set < all; ++set) {
      if (static_cast<std::size_t>(__builtin_popcount(set)) != keep) continue;
      icu::UnicodeString letter(base);
      for (std::size_t m = 0; m < marks.size(); ++m) {
        if (set & (1u << m)) letter.append(marks[m]);
      }
      const icu::UnicodeString composed = nfc->normalize(letter, status);
      if (U_FAILURE(status)) return {};
      if (composed.countChar32() != 1) continue;
      if (auto b = PrintableByte(static_cast<char32_t>(composed.char32At(0)))) return std::string(1, *b);
    }
  }
  return {};
}

std::string LatinAscii(char32_t c) {
  icu::Transliterator* rules = ThreadFoldRules();
  if (rules == nullptr) return {};
  icu::UnicodeString text(static_cast<UChar32>(c));
  rules->transliterate(text);
  return PrintableBytes(text);
}

}  // namespace

std::string FoldToCodePage(char32_t c) {
  if (c == kNoBreakSpace) return " ";
  if (auto b = PrintableByte(c)) return std::string(1, static_cast<char>(*b));
  if (c == kBullet) return std::string(1, kBulletOperatorByte);
  if (std::string fewer = WithFewerAccents(c); !fewer.empty()) return fewer;
  return LatinAscii(c);
}

FoldedText FoldUtf8ToCodePage(std::string_view utf8) {
  FoldedText out;
  bool plain = true;
  for (char ch : utf8) plain = plain && ch >= 0x20 && ch < 0x7F;
  if (plain) {
    out.text = utf8;
    return out;
  }
  // Malformed sequences decode as U+FFFD, which has no fold.
  const icu::UnicodeString decoded =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString text = U_SUCCESS(status) ? nfc->normalize(decoded, status) : decoded;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const auto c = static_cast<char32_t>(text.char32At(i));
    std::string bytes = c == kReplacement ? std::string() : FoldToCodePage(c);
    if (bytes.empty()) {
      out = FoldedText{{}, out.folded, true, c};
      return out;
    }
    const auto own = Cp437Byte(c);
    if (bytes.size() != 1 || !own || static_cast<std::uint8_t>(bytes[0]) != *own) out.folded = true;
    out.text += bytes;
  }
  return out;
}

}  // namespace platform
