// SaveSettings on copies of program files: a small program that holds the
// block (started again to see what it loads), and copies of this test
// program for the paths where the save must be refused.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/program_file.h"
#include "config/screens.h"
#include "config/settings.h"
#include "platform/pause.h"
#include "tests/support/scratch.h"
#include "ui/textout.h"

namespace config {
namespace {

std::string BlockBytes(const SettingsBlock& block) {
  return std::string(reinterpret_cast<const char*>(&block), PrinterSetupSize);
}

std::string Hex(const SettingsBlock& block) {
  std::string hex;
  for (unsigned char c : BlockBytes(block)) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

// Every field changed, and bytes behind each length that a save must keep.
SettingsBlock ChangedBlock(unsigned char fill) {
  SettingsBlock block;
  std::memset(&block, fill, sizeof block);
  block.IbmCharset = 0;
  block.PrinterPort.Set("COM1");
  block.StartCompressed.Set("027015");
  block.StopCompressed.Set("");
  block.FormFeed.Set(std::string(30, '9'));
  block.EightLinesPerInch.Set("027");
  block.ResetPrinter.Set("abc");
  block.DatabaseName.Set("TAPES");
  return block;
}

std::string ReadFile(const std::string& path) { return testsupport::ReadWholeFile(path); }

// Equal files, or where they first differ (not the whole program file).
::testing::AssertionResult SameBytes(const std::string& found, const std::string& expected) {
  if (found == expected) return ::testing::AssertionSuccess();
  const auto diff = std::mismatch(found.begin(), found.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << "sizes " << found.size() << " and " << expected.size()
                                       << ", first difference at " << (diff.first - found.begin());
}

struct ProgramRun {
  int exit_code;
  std::string output;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::string command = program;
  for (const std::string& a : args) command += " " + a;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// `original` with `block` in place of the new program file's block.
std::string WithBlock(const std::string& original, const SettingsBlock& block) {
  const std::string fresh = BlockBytes(NewProgramFileSettings);
  const std::size_t at = original.find(fresh);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(original.find(fresh, at + 1), std::string::npos);
  std::string expected = original;
  if (at != std::string::npos) expected.replace(at, PrinterSetupSize, BlockBytes(block));
  return expected;
}

TEST(SaveSettingsTest, SavedBlockIsLoadedByTheNextRunAndNothingElseChanges) {
  struct Step {
    std::vector<SettingsBlock> saves;  // in one run
    SettingsBlock loaded;              // by the next run
  };
  const SettingsBlock a = ChangedBlock(0xEE), b = ChangedBlock(0x5A);
  const Step steps[] = {{{a}, a}, {{a}, a}, {{b, a, b}, b}, {{NewProgramFileSettings}, NewProgramFileSettings}};

  testsupport::ScratchDir dir;
  const std::string program = dir.CopyIn(SETTINGS_PROBE, "probe");
  ASSERT_EQ(chmod(program.c_str(), 0751), 0);
  const std::string original = dir.Read("probe");
  ASSERT_EQ(RunProgram(program, {}).output, Hex(NewProgramFileSettings) + "\n");

  for (const Step& step : steps) {
    std::vector<std::string> args;
    for (const SettingsBlock& s : step.saves) args.push_back(Hex(s));
    const ProgramRun save = RunProgram(program, args);
    EXPECT_EQ(save.exit_code, 0) << save.output;
    EXPECT_EQ(RunProgram(program, {}).output, Hex(step.loaded) + "\n");
    EXPECT_TRUE(SameBytes(dir.Read("probe"), WithBlock(original, step.loaded)));
    struct stat status {};
    ASSERT_EQ(stat(program.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0751u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"probe"});
  }
}

std::vector<std::size_t> lines_at_pause;
void NotePause(std::chrono::microseconds) { lines_at_pause.push_back(ui::WrittenLines().size()); }

// Lines of a message: each fits the screen from column 12, and together
// they say `text`.
::testing::AssertionResult SaysInLinesThatFit(const std::vector<std::string>& lines, const std::string& text) {
  std::string joined;
  std::size_t previous = 0;
  for (const std::string& line : lines) {
    if (line.size() > 69) return ::testing::AssertionFailure() << "too wide: " << line;
    joined += (joined.empty() || previous == 69 ? "" : " ") + line;  // a full line may cut a word
    previous = line.size();
  }
  if (joined == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "says \"" << joined << "\", not \"" << text << "\"";
}

// PrinterSetup holds a changed block during each test and its old one after.
class RefusedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PrinterSetup;
    PrinterSetup = ChangedBlock(0x33);
    lines_at_pause.clear();
    previous_sleeper_ = platform::SetPauseSleeper(NotePause);
  }
  void TearDown() override {
    platform::SetPauseSleeper(previous_sleeper_);
    PrinterSetup = saved_;
  }

  // The save is refused with the message, then the pause; the block in
  // memory keeps its new values and no user file is made.
  void ExpectRefused(const std::string& path) {
    const std::size_t before = ui::WrittenLines().size();
    EXPECT_FALSE(SaveSettingsInto(path, dir_.File("config/sondrix/settings"))) << path;
    const std::vector<std::string> lines(ui::WrittenLines().begin() + static_cast<long>(before),
                                         ui::WrittenLines().end());
    EXPECT_TRUE(SaysInLinesThatFit(lines, path + " can not be found. Changes have not been saved."));
    EXPECT_EQ(lines_at_pause, std::vector<std::size_t>{ui::WrittenLines().size()});
    EXPECT_EQ(BlockBytes(PrinterSetup), BlockBytes(ChangedBlock(0x33)));
    EXPECT_FALSE(dir_.Exists("config"));
    lines_at_pause.clear();
  }

  testsupport::ScratchDir dir_;

 private:
  SettingsBlock saved_;
  platform::PauseSleeper previous_sleeper_ = nullptr;
};

TEST_F(RefusedSaveTest, FilesThatCannotBeRewrittenAreLeftAlone) {
  dir_.CopyIn(SETTINGS_PROBE, "other");  // another program's layout
  dir_.Write("short", "\x7f"
                      "ELF");
  // This program, but with a program header changed: another link.
  const auto headers = ImageHeaderTable();
  ASSERT_TRUE(headers.has_value());
  std::string relinked = ReadFile("/proc/self/exe");
  relinked[headers->offset + headers->bytes.size() - 1] ^= 0x01;
  dir_.Write("relinked", relinked, 0755);
  const std::string other = dir_.Read("other");
  const std::vector<std::string> entries = dir_.List();

  // clang-format off
  const std::string paths[] = {
      dir_.File("missing"),
      dir_.File("removed/sondrix"),
      dir_.File("other"),
      dir_.File("short"),
      dir_.File("relinked"),
      dir_.Path(),
      dir_.File(std::string(90, 'x')),  // a name wider than the screen
  };
  // clang-format on
  for (const std::string& path : paths) ExpectRefused(path);
  EXPECT_TRUE(SameBytes(dir_.Read("other"), other));
  EXPECT_EQ(dir_.Read("short"), "\x7f"
                                "ELF");
  EXPECT_TRUE(SameBytes(dir_.Read("relinked"), relinked));
  EXPECT_EQ(dir_.List(), entries);

  // This program, in a folder that nobody may write: the user's file keeps it.
  EXPECT_TRUE(SaveSettingsInto("/proc/self/exe", dir_.File("config/sondrix/settings")));
  EXPECT_EQ(dir_.Read("config/sondrix/settings"), BlockBytes(ChangedBlock(0x33)));
}

// What a child process did as a user without privileges: its exit code and
// the lines it wrote, one a line.
struct ChildRun {
  int exit_code;
  std::vector<std::string> lines;
};

template <typename Body>
ChildRun AsUnprivilegedUser(Body body) {
  int out[2];
  if (pipe(out) != 0) return {-1, {}};
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    const std::size_t before = ui::WrittenLines().size();
    const int code = body();
    for (std::size_t i = before; i < ui::WrittenLines().size(); ++i) {
      const std::string line = ui::WrittenLines()[i] + "\n";
      if (write(out[1], line.data(), line.size()) < 0) _exit(98);
    }
    _exit(code);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ChildRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    run.lines.push_back(text.substr(at, end - at));
  return run;
}

// A folder for the user without privileges to keep the user file in.
std::string HomeFolder(const testsupport::ScratchDir& dir, mode_t mode) {
  const std::string home = dir.File("home");
  EXPECT_EQ(mkdir(home.c_str(), mode), 0);
  EXPECT_EQ(chmod(home.c_str(), mode), 0);
  return home;
}

constexpr const char* kCannotChange = "The program file cannot be changed by this user.";

// The program file is rewritten when the user may rewrite it and its folder;
// otherwise the block goes, whole, to the user's file, made as a new file in
// folders that only the user may enter; when that cannot be made either,
// nothing is saved and the lines say so.
TEST_F(RefusedSaveTest, PermissionsDecideWhereTheSettingsGo) {
  enum Where { kProgramFile, kUserFile, kNowhere };
  struct Case {
    mode_t folder;
    mode_t file;
    mode_t home;
    Where where;
  };
  const Case cases[] = {{0777, 0777, 0777, kProgramFile},
                        {0777, 0555, 0777, kUserFile},
                        {0555, 0777, 0777, kUserFile},
                        {0555, 0555, 0555, kNowhere}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.folder << " " << c.file << " " << c.home);
    testsupport::ScratchDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string user_file = HomeFolder(dir, c.home) + "/.config/sondrix/settings";
    ASSERT_EQ(mkdir(dir.File("bin").c_str(), 0777), 0);
    const std::string path = dir.CopyIn("/proc/self/exe", "bin/sondrix");
    const std::string before = dir.Read("bin/sondrix");
    ASSERT_EQ(chmod(path.c_str(), c.file), 0);
    ASSERT_EQ(chmod(dir.File("bin").c_str(), c.folder), 0);

    const ChildRun run = AsUnprivilegedUser([&] { return SaveSettingsInto(path, user_file) ? 0 : 1; });
    EXPECT_EQ(run.exit_code, c.where == kNowhere ? 1 : 0);
    const auto place = ImageBytesAt(&PrinterSetup, PrinterSetupSize);
    ASSERT_TRUE(place.has_value());
    std::string expected = before;
    if (c.where == kProgramFile) expected.replace(place->offset, PrinterSetupSize, BlockBytes(PrinterSetup));
    EXPECT_TRUE(SameBytes(dir.Read("bin/sondrix"), expected));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"bin", "home"}));
    if (c.where == kUserFile) {
      EXPECT_EQ(dir.Read("home/.config/sondrix/settings"), BlockBytes(PrinterSetup));
      for (const char* folder : {"home/.config", "home/.config/sondrix"}) {
        struct stat status {};
        ASSERT_EQ(stat(dir.File(folder).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
      }
      ASSERT_GE(run.lines.size(), 2u);
      EXPECT_EQ(run.lines[0], kCannotChange);
      EXPECT_TRUE(SaysInLinesThatFit({run.lines.begin() + 1, run.lines.end()},
                                     "The settings were kept for this user in " + user_file + "."));
    } else {
      EXPECT_FALSE(dir.Exists("home/.config"));
    }
    if (c.where == kNowhere) {
      ASSERT_GE(run.lines.size(), 3u);
      EXPECT_EQ(run.lines[0], kCannotChange);
      EXPECT_TRUE(SaysInLinesThatFit({run.lines.begin() + 1, run.lines.end() - 1},
                                     "The settings could not be kept in " + user_file + ": Permission denied."));
      EXPECT_EQ(run.lines.back(), "Changes have not been saved.");
    }
    if (c.where == kProgramFile) {
      EXPECT_TRUE(run.lines.empty());
    }
  }
}

// A second save makes a new user file and renames it over the old one: a
// link to the old file keeps the old block, and no copy is left beside it.
TEST_F(RefusedSaveTest, TheUserFileIsReplacedWhole) {
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  const std::string user_file = HomeFolder(dir_, 0777) + "/sondrix/settings";
  const std::string path = dir_.CopyIn("/proc/self/exe", "sondrix");
  ASSERT_EQ(chmod(path.c_str(), 0555), 0);
  ASSERT_EQ(AsUnprivilegedUser([&] { return SaveSettingsInto(path, user_file) ? 0 : 1; }).exit_code, 0);
  ASSERT_EQ(link(user_file.c_str(), dir_.File("home/old").c_str()), 0);
  const ChildRun again = AsUnprivilegedUser([&] {
    PrinterSetup = ChangedBlock(0x44);
    return SaveSettingsInto(path, user_file) ? 0 : 1;
  });
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(dir_.Read("home/sondrix/settings"), BlockBytes(ChangedBlock(0x44)));
  EXPECT_EQ(dir_.Read("home/old"), BlockBytes(ChangedBlock(0x33)));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.File("home/sondrix")))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"settings"});
}

// At start the user file counts only for a program file the user may not
// rewrite, and only when it is sound: 170 bytes, every string within its
// width. Anything else is ignored with a line, and the program file's
// settings stand.
TEST_F(RefusedSaveTest, TheUserFileIsTakenOnlyWhenSoundForAProgramFileTheUserCannotWrite) {
  const SettingsBlock saved = ChangedBlock(0x5C);
  const std::string sound = BlockBytes(saved);
  const auto with_length = [&](std::size_t at, unsigned char length) {
    std::string bytes = sound;
    bytes[at] = static_cast<char>(length);
    return bytes;
  };
  struct Case {
    const char* what;
    mode_t program;
    std::optional<std::string> user_file;  // nothing: there is none
    UserSettingsOutcome outcome;
  };
  const Case cases[] = {
      {"sound", 0555, sound, UserSettingsOutcome::kTaken},
      {"the user may write the program", 0777, sound, UserSettingsOutcome::kNotRead},
      {"none", 0555, std::nullopt, UserSettingsOutcome::kNotRead},
      {"full widths", 0555, with_length(161, 8), UserSettingsOutcome::kTaken},
      {"empty", 0555, "", UserSettingsOutcome::kIgnored},
      {"one byte short", 0555, sound.substr(1), UserSettingsOutcome::kIgnored},
      {"one byte more", 0555, sound + "x", UserSettingsOutcome::kIgnored},
      {"port too long", 0555, with_length(1, 5), UserSettingsOutcome::kIgnored},
      {"code too long", 0555, with_length(130, 31), UserSettingsOutcome::kIgnored},
      {"name too long", 0555, with_length(161, 9), UserSettingsOutcome::kIgnored},
      {"unreadable", 0555, sound, UserSettingsOutcome::kIgnored},
  };
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  const std::string home = HomeFolder(dir_, 0755);
  const std::string user_file = home + "/settings";
  ASSERT_EQ(mkdir(dir_.File("bin").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir_.File("bin").c_str(), 0777), 0);
  const std::string path = dir_.CopyIn("/proc/self/exe", "bin/sondrix");
  // A file this user cannot reach counts as none: no line.
  ASSERT_EQ(mkdir(dir_.File("closed").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir_.File("closed/sondrix").c_str(), 0755), 0);
  dir_.Write("closed/sondrix/settings", sound);
  ASSERT_EQ(chmod(path.c_str(), 0555), 0);
  const ChildRun out_of_reach = AsUnprivilegedUser(
      [&] { return static_cast<int>(TakeUserSettingsFor(path, dir_.File("closed/sondrix/settings"))); });
  EXPECT_EQ(out_of_reach.exit_code, static_cast<int>(UserSettingsOutcome::kNotRead));
  EXPECT_TRUE(out_of_reach.lines.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(user_file);
    if (c.user_file) dir_.Write("home/settings", *c.user_file, c.what == std::string("unreadable") ? 0 : 0644);
    ASSERT_EQ(chmod(path.c_str(), c.program), 0);
    PrinterSetup = NewProgramFileSettings;
    const ChildRun run = AsUnprivilegedUser([&] {
      const UserSettingsOutcome outcome = TakeUserSettingsFor(path, user_file);
      const bool taken = BlockBytes(PrinterSetup) == (c.user_file ? *c.user_file : "");
      const bool kept = BlockBytes(PrinterSetup) == BlockBytes(NewProgramFileSettings);
      return static_cast<int>(outcome) * 10 + (outcome == UserSettingsOutcome::kTaken ? taken : kept);
    });
    EXPECT_EQ(run.exit_code, static_cast<int>(c.outcome) * 10 + 1);
    if (c.outcome == UserSettingsOutcome::kIgnored) {
      EXPECT_TRUE(SaysInLinesThatFit(run.lines, "The settings in " + user_file +
                                                    " are damaged and were ignored: those of the program file "
                                                    "are used."));
    } else {
      EXPECT_TRUE(run.lines.empty());
    }
    EXPECT_EQ(dir_.Exists("home/settings"), c.user_file.has_value()) << "the file is left as it was";
  }
}

TEST(UserSettingsFileTest, NamedByTheConfigFolderOrTheHomeFolder) {
  struct Case {
    const char* config_home;  // nullptr: unset
    const char* home;
    std::string file;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/sondrix/settings"},
      {nullptr, "/home/u", "/home/u/.config/sondrix/settings"},
      {"", "/home/u", "/home/u/.config/sondrix/settings"},
      {"relative/cfg", "/home/u", "/home/u/.config/sondrix/settings"},
  };
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string kept_config = old_config ? old_config : "", kept_home = old_home ? old_home : "";
  for (const Case& c : cases) {
    if (c.config_home != nullptr) {
      setenv("XDG_CONFIG_HOME", c.config_home, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(UserSettingsFileName(), c.file) << (c.config_home ? c.config_home : "(unset)");
  }
  old_config ? setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  old_home ? setenv("HOME", kept_home.c_str(), 1) : unsetenv("HOME");
}

// sondrix-tapes takes its default database from the settings the program
// would start with: the user's file for a program the user cannot write.
TEST_F(RefusedSaveTest, SettingsOfAProgramTheUserCannotWriteComeFromTheUserFile) {
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  const std::string home = HomeFolder(dir_, 0755);
  ASSERT_EQ(mkdir(dir_.File("home/sondrix").c_str(), 0755), 0);
  dir_.Write("home/sondrix/settings", BlockBytes(ChangedBlock(0x21)));
  ASSERT_EQ(mkdir(dir_.File("bin").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir_.File("bin").c_str(), 0777), 0);
  const std::string path = dir_.CopyIn(SETTINGS_PROBE, "bin/probe");
  for (const mode_t mode : {0555, 0777}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const ChildRun run = AsUnprivilegedUser([&] {
      setenv("XDG_CONFIG_HOME", home.c_str(), 1);
      const auto block = SettingsOfProgram(path);
      if (!block) return 2;
      return BlockBytes(*block) == BlockBytes(mode == 0555 ? ChangedBlock(0x21) : NewProgramFileSettings) ? 0 : 1;
    });
    EXPECT_EQ(run.exit_code, 0) << std::oct << mode;
  }
}

}  // namespace
}  // namespace config
