// What the terminal sends, as the PC key codes the screens read, and code
// page 437 glyphs on screen and from the keyboard.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/codepage.h"
#include "ui/tests/demo_terminal.h"

namespace {

using testsupport::FKey;
using testsupport::Terminal;

// One keystroke and the report the demo must show for it. The four hex digits are the PC's key
// word: scan code in the high byte, character in the low byte. Enter is 1C0D, scan code 1C with a
// carriage return, while a key without a character, such as F1 (3B00), has a low byte of 00.
struct KeyCase {
  const char* name;
  std::function<void(Terminal&)> send;
  const char* report;
};

TEST(KeysScreen, TerminalKeysBecomePcKeyCodes) {
  const KeyCase cases[] = {
      {"F1", [](Terminal& t) { t.Key(FKey(1)); }, "key 3B00"},
      {"F2", [](Terminal& t) { t.Key(FKey(2)); }, "key 3C00"},
      {"F6", [](Terminal& t) { t.Key(FKey(6)); }, "key 4000"},
      {"F10", [](Terminal& t) { t.Key(FKey(10)); }, "key 4400"},
      {"Esc", [](Terminal& t) { t.Key(VTERM_KEY_ESCAPE); }, "key 011B"},
      {"Enter", [](Terminal& t) { t.Key(VTERM_KEY_ENTER); }, "key 1C0D"},
      {"Tab", [](Terminal& t) { t.Key(VTERM_KEY_TAB); }, "key 0F09"},
      {"Shift-Tab", [](Terminal& t) { t.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT); }, "key 0F00"},
      {"Backspace", [](Terminal& t) { t.Key(VTERM_KEY_BACKSPACE); }, "key 0E08"},
      {"Up", [](Terminal& t) { t.Key(VTERM_KEY_UP); }, "key 4800"},
      {"Down", [](Terminal& t) { t.Key(VTERM_KEY_DOWN); }, "key 5000"},
      {"Left", [](Terminal& t) { t.Key(VTERM_KEY_LEFT); }, "key 4B00"},
      {"Right", [](Terminal& t) { t.Key(VTERM_KEY_RIGHT); }, "key 4D00"},
      {"Home", [](Terminal& t) { t.Key(VTERM_KEY_HOME); }, "key 4700"},
      {"End", [](Terminal& t) { t.Key(VTERM_KEY_END); }, "key 4F00"},
      {"PgUp", [](Terminal& t) { t.Key(VTERM_KEY_PAGEUP); }, "key 4900"},
      {"PgDn", [](Terminal& t) { t.Key(VTERM_KEY_PAGEDOWN); }, "key 5100"},
      {"Ins", [](Terminal& t) { t.Key(VTERM_KEY_INS); }, "key 5200"},
      {"Del", [](Terminal& t) { t.Key(VTERM_KEY_DEL); }, "key 5300"},
      {"Ctrl-Left", [](Terminal& t) { t.Key(VTERM_KEY_LEFT, VTERM_MOD_CTRL); }, "key 7300"},
      {"Ctrl-Right", [](Terminal& t) { t.Key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL); }, "key 7400"},
      {"Ctrl-PgUp", [](Terminal& t) { t.Key(VTERM_KEY_PAGEUP, VTERM_MOD_CTRL); }, "key 8400"},
      {"Ctrl-PgDn", [](Terminal& t) { t.Key(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL); }, "key 7600"},
      {"Ctrl-C", [](Terminal& t) { t.Char('c', VTERM_MOD_CTRL); }, "key 2E03"},
      {"Ctrl-Z", [](Terminal& t) { t.Char('z', VTERM_MOD_CTRL); }, "key 2C1A"},
      {"Ctrl-\\", [](Terminal& t) { t.Char('\\', VTERM_MOD_CTRL); }, "key 2B1C"},
      {"Ctrl-S", [](Terminal& t) { t.Char('s', VTERM_MOD_CTRL); }, "key 1F13"},
      {"Ctrl-Q", [](Terminal& t) { t.Char('q', VTERM_MOD_CTRL); }, "key 1011"},
      {"Ctrl-R", [](Terminal& t) { t.Char('r', VTERM_MOD_CTRL); }, "key 1312"},
      {"Ctrl-W", [](Terminal& t) { t.Char('w', VTERM_MOD_CTRL); }, "key 1117"},
      {"Ctrl-X", [](Terminal& t) { t.Char('x', VTERM_MOD_CTRL); }, "key 2D18"},
      {"Ctrl-D", [](Terminal& t) { t.Char('d', VTERM_MOD_CTRL); }, "key 2004"},
      {"Ctrl-E", [](Terminal& t) { t.Char('e', VTERM_MOD_CTRL); }, "key 1205"},
      {"Ctrl-V", [](Terminal& t) { t.Char('v', VTERM_MOD_CTRL); }, "key 2F16"},
      {"Ctrl-O", [](Terminal& t) { t.Char('o', VTERM_MOD_CTRL); }, "key 180F"},
      {"wheel up", [](Terminal& t) { t.Press(40, 12, 4); }, "key EB00"},
      {"wheel down", [](Terminal& t) { t.Press(40, 12, 5); }, "key EA00"},
      {"Alt-X", [](Terminal& t) { t.Char('x', VTERM_MOD_ALT); }, "key 2D00"},
      {"Alt-Shift-A", [](Terminal& t) { t.Char('A', VTERM_MOD_ALT); }, "key 1E00"},
      {"Alt-1", [](Terminal& t) { t.Char('1', VTERM_MOD_ALT); }, "key 7800"},
      {"Alt-0", [](Terminal& t) { t.Char('0', VTERM_MOD_ALT); }, "key 8100"},
      {"Esc, then a",
       [](Terminal& t) {
         t.Raw("\033");
         EXPECT_TRUE(uitest::Reports(t, "key 011B"));
         t.Type("a");
       },
       "key 1E61"},
      {"a", [](Terminal& t) { t.Type("a"); }, "key 1E61"},
      {"+", [](Terminal& t) { t.Type("+"); }, "key 0D2B"},
      {"e acute", [](Terminal& t) { t.Type("é"); }, "key 0082"},
      // A control byte's glyph comes as its printable fold, never as that byte.
      {"bullet glyph", [](Terminal& t) { t.Type("•"); }, "key 00F9"},
      {"letter outside the code page", [](Terminal& t) { t.Type("ń"); }, "key 316E"},
  };
  auto t = uitest::StartDemo("keys");
  ASSERT_TRUE(t.WaitForQuiet());
  for (const KeyCase& c : cases) {
    c.send(t);
    EXPECT_TRUE(uitest::Reports(t, c.report)) << c.name;
  }
  EXPECT_TRUE(t.Running());  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
}

// Under tmux or screen the terminal description may not name the keys with
// Ctrl that the terminal sends all the same; the Linux console has its own
// Ins and Del; xterm-mono names other function keys than xterm sends.
TEST(KeysScreen, OtherTerminalsSendTheBrowserKeysToo) {
  // Raw sends fixed bytes whatever the terminal description says, so these cases test sequences
  // that the description may not list. In the xterm form the number after the semicolon is 1 plus
  // the modifier bits, and Ctrl is 4, hence the 5 in the Ctrl cases. F2 comes in two spellings
  // that must both give 3C00.
  const KeyCase cases[] = {
      {"Ctrl-Left", [](Terminal& t) { t.Raw("\033[1;5D"); }, "key 7300"},
      {"Ctrl-Right", [](Terminal& t) { t.Raw("\033[1;5C"); }, "key 7400"},
      {"Ctrl-PgUp", [](Terminal& t) { t.Raw("\033[5;5~"); }, "key 8400"},
      {"Ctrl-PgDn", [](Terminal& t) { t.Raw("\033[6;5~"); }, "key 7600"},
      {"Ins", [](Terminal& t) { t.Raw("\033[2~"); }, "key 5200"},
      {"Del", [](Terminal& t) { t.Raw("\033[3~"); }, "key 5300"},
      {"Left", [](Terminal& t) { t.Key(VTERM_KEY_LEFT); }, "key 4B00"},
      {"F1", [](Terminal& t) { t.Raw("\033OP"); }, "key 3B00"},
      {"F2", [](Terminal& t) { t.Raw("\033OQ"); }, "key 3C00"},
      {"F4", [](Terminal& t) { t.Raw("\033OS"); }, "key 3E00"},
      {"F2 of VT220", [](Terminal& t) { t.Raw("\033[12~"); }, "key 3C00"},
      {"Home", [](Terminal& t) { t.Raw("\033[H"); }, "key 4700"},
      {"End", [](Terminal& t) { t.Raw("\033OF"); }, "key 4F00"},
  };
  // The terminal name is handed over when the demo starts, so each name needs a session of its
  // own.
  for (const char* term : {"screen", "tmux-256color", "linux", "xterm-mono"}) {
    auto t = uitest::StartDemo("keys", term);
    ASSERT_TRUE(t.WaitForQuiet()) << term;
    for (const KeyCase& c : cases) {
      c.send(t);
      EXPECT_TRUE(uitest::Reports(t, c.report)) << term << " " << c.name;
      t.Type("a");  // the same report twice in a row would not show
      // None of the cases reports 1E61 itself, so this letter changes the report line between any
      // two of them. The check is an ASSERT because without that change the next comparison could
      // match old text.
      ASSERT_TRUE(uitest::Reports(t, "key 1E61")) << term;
    }
  }
}

// The pointer moving on at once after a click reaches the program in the
// same read as the click; the click still counts, in its own cell.
TEST(KeysScreen, AClickFollowedAtOnceByAMoveIsNotLost) {
  // Nothing waits between the click and the move, since a wait would let the program read them
  // separately. The report must name the cell of the click, 30,8, and not 79,24 where the pointer
  // ended up. The second round does the same with button 3, which has its own key code, EE00.
  auto t = uitest::StartDemo("keys");
  ASSERT_TRUE(t.WaitForQuiet());
  t.Click(30, 8);
  t.MouseMove(79, 24);
  EXPECT_TRUE(uitest::Reports(t, "key EF00 at 30,8"));
  t.Click(31, 9, 3);
  t.MouseMove(2, 2);
  EXPECT_TRUE(uitest::Reports(t, "key EE00 at 31,9"));
}

// The euro sign has no place in code page 437, so no key code can stand for it. The letters around
// it show that input worked before and still works after the refusal.
TEST(KeysScreen, ACharacterOutsideTheCodePageIsRefusedWithTheBell) {
  auto t = uitest::StartDemo("keys");
  ASSERT_TRUE(t.WaitForQuiet());
  t.Type("x");
  ASSERT_TRUE(uitest::Reports(t, "key 2D78"));
  // Counted only after the x was reported, so that a bell from before the refused character cannot
  // pass for the one expected.
  const int bells = t.Bells();
  t.Type("€");
  ASSERT_TRUE(t.WaitFor([&] { return t.Bells() == bells + 1; }));
  t.Type("y");
  EXPECT_TRUE(uitest::Reports(t, "key 1579"));
}

TEST(GlyphScreen, EveryByteShowsItsPcGlyph) {
  auto t = uitest::StartDemo("glyphs");
  ASSERT_TRUE(t.WaitForQuiet());
  // The demo lays the bytes out in rows of 16 from column 5, row 3: the low four bits pick the
  // column and the high four the row. Byte 0xB0 is at column 5, row 14, and 0xFF at column 20, row
  // 18. Byte 0 is left out of the loop because its cell must be blank, which is checked on its own
  // below.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(t.At(5 + b % 16, 3 + b / 16).ch, platform::Cp437Glyph(static_cast<std::uint8_t>(b))) << std::hex << b;
  }
  EXPECT_TRUE(t.At(5, 3).Blank());
}

}  // namespace
