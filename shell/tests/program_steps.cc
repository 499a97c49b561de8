#include "shell/tests/program_steps.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace programsteps {

using testsupport::Options;
using testsupport::Terminal;

Terminal StartAsUnprivilegedUser(const testsupport::ScratchDir& dir) {
  const std::string copy = dir.File("sondrix");
  Terminal t(Options().Cwd(dir.Path()));
  if (geteuid() == 0) {
    t.Start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy});
  } else {
    t.Start({copy});
  }
  return t;
}

void PassTitleScreen(Terminal& t) {
  ASSERT_TRUE(t.Appears("Press any key to continue."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Char(' ');
}

void StartAtMenu(Terminal& t) {
  PassTitleScreen(t);
  ASSERT_TRUE(t.Appears("Quit program"));
  ASSERT_TRUE(t.WaitForQuiet());
}

void Quit(Terminal& t) {
  t.Char('Q');
  const auto code = t.WaitExit();
  ASSERT_TRUE(code.has_value()) << t.Dump();
  EXPECT_EQ(*code, 0);
}

void AddTape(Terminal& t, std::string_view artist) {
  t.Char('A');
  ASSERT_TRUE(t.Appears("CASSETTE TAPE DATABASE"));
  ASSERT_TRUE(t.WaitForQuiet());
  for (int i = 0; i < 3; ++i) t.Key(VTERM_KEY_ENTER);
  t.Type(artist);
  t.Key(testsupport::FKey(2));
  ASSERT_TRUE(t.Appears("finished editing."));
  ASSERT_TRUE(t.WaitForQuiet());
  t.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitFor([&] { return !t.Contains("CASSETTE TAPE DATABASE") && t.Contains("Quit program"); }))
      << t.Dump();
  ASSERT_TRUE(t.WaitForQuiet());
}

std::vector<std::string> StoredTexts(const testsupport::ScratchDir& dir, std::size_t field_at) {
  constexpr std::size_t kRecLen = 2439;
  const std::string dat = dir.Read("SONDRIX.DAT");
  std::vector<std::string> texts;
  for (std::size_t at = kRecLen; at + kRecLen <= dat.size(); at += kRecLen) {
    if (dat.compare(at, 4, std::string(4, '\0')) != 0) continue;  // deleted
    texts.push_back(dat.substr(at + field_at + 1, static_cast<unsigned char>(dat[at + field_at])));
  }
  return texts;
}

std::vector<std::string> StoredArtists(const testsupport::ScratchDir& dir) { return StoredTexts(dir, kArtistAt); }

}  // namespace programsteps
