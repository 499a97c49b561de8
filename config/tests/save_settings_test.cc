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
#include <fstream>
#include <string>
#include <vector>

#include "config/program_file.h"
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
void NotePause(std::chrono::microseconds length) {
  EXPECT_EQ(length, platform::PauseLength(100'000));
  lines_at_pause.push_back(ui::WrittenLines().size());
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
  // memory keeps its new values.
  void ExpectRefused(const std::string& path) {
    EXPECT_FALSE(SaveSettingsInto(path)) << path;
    ASSERT_FALSE(ui::WrittenLines().empty());
    EXPECT_EQ(ui::WrittenLines().back(), path + " can not be found. Changes have not been saved.");
    EXPECT_EQ(lines_at_pause, std::vector<std::size_t>{ui::WrittenLines().size()});
    EXPECT_EQ(BlockBytes(PrinterSetup), BlockBytes(ChangedBlock(0x33)));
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
      "/proc/self/exe",  // this program, in a folder that nobody may write
  };
  // clang-format on
  for (const std::string& path : paths) ExpectRefused(path);
  EXPECT_TRUE(SameBytes(dir_.Read("other"), other));
  EXPECT_EQ(dir_.Read("short"), "\x7f"
                                "ELF");
  EXPECT_TRUE(SameBytes(dir_.Read("relinked"), relinked));
  EXPECT_EQ(dir_.List(), entries);
}

// Runs the save as a user without privileges in a child process; its exit
// code is 0 when the save succeeded, 1 when it was refused.
void SaveAsUnprivilegedUser(const std::string& path) {
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
  _exit(SaveSettingsInto(path) ? 0 : 1);
}

TEST_F(RefusedSaveTest, PermissionsOfTheFileAndItsFolderAreHonoured) {
  struct Case {
    mode_t folder;
    mode_t file;
    int exit_code;
  };
  const Case cases[] = {{0777, 0777, 0}, {0777, 0555, 1}, {0555, 0777, 1}};
  for (const Case& c : cases) {
    testsupport::ScratchDir dir;
    const std::string path = dir.CopyIn("/proc/self/exe", "sondrix");
    const std::string before = dir.Read("sondrix");
    ASSERT_EQ(chmod(path.c_str(), c.file), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), c.folder), 0);

    EXPECT_EXIT(SaveAsUnprivilegedUser(path), ::testing::ExitedWithCode(c.exit_code), "")
        << std::oct << c.folder << " " << c.file;
    const auto place = ImageBytesAt(&PrinterSetup, PrinterSetupSize);
    ASSERT_TRUE(place.has_value());
    std::string expected = before;
    if (c.exit_code == 0) expected.replace(place->offset, PrinterSetupSize, BlockBytes(PrinterSetup));
    EXPECT_TRUE(SameBytes(dir.Read("sondrix"), expected));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"sondrix"});
  }
}

}  // namespace
}  // namespace config
