// The Debian package as a user meets it: unpacked with dpkg-deb into a
// scratch root, its files, its control fields, its manual pages, the
// completion as bash-completion loads it, and the installed program run in
// a terminal by a user who may not change it.
#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/terminal.h"

namespace {

using testsupport::FKey;
using testsupport::Options;
using testsupport::ScratchDir;
using testsupport::Terminal;

struct ShellRun {
  int exit_code;
  std::string out;
};

// A shell command's exit code and standard output.
ShellRun Shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The package that tools/package made for the tests.
std::string Package() {
  glob_t found{};
  const std::string pattern = std::string(PACKAGE_DIR) + "/sondrix_*.deb";
  std::string path;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1) path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    deb_ = Package();
    ASSERT_FALSE(deb_.empty()) << "no one package in " << PACKAGE_DIR;
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    ASSERT_EQ(Shell("dpkg-deb -x " + Quoted(deb_) + " " + Quoted(root_)).exit_code, 0);
  }
  std::string Field(const std::string& name) {
    std::string value = Shell("dpkg-deb -f " + Quoted(deb_) + " " + name).out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  ScratchDir dir_;
  std::string deb_;
  std::string root_ = dir_.File("root");
};

TEST_F(PackageTest, HoldsTheProgramsTheirPagesTheCompletionAndTheDocuments) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    if (!entry.is_directory()) files.push_back(entry.path().string().substr(root_.size()));
  std::sort(files.begin(), files.end());
  const std::vector<std::string> expected = {
      "/usr/bin/sondrix",
      "/usr/bin/sondrix-tapes",
      "/usr/share/bash-completion/completions/sondrix-tapes",
      "/usr/share/doc/sondrix/README.md",
      "/usr/share/doc/sondrix/changelog.gz",
      "/usr/share/doc/sondrix/copyright",
      "/usr/share/man/man1/sondrix-tapes.1.gz",
      "/usr/share/man/man1/sondrix.1.gz",
  };
  EXPECT_EQ(files, expected);
  for (const char* program : {"/usr/bin/sondrix", "/usr/bin/sondrix-tapes"}) {
    struct stat status {};
    ASSERT_EQ(stat((root_ + program).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << program;
  }
  // Stripped, as Debian installs programs; the settings are found all the same.
  EXPECT_EQ(Shell("file -b " + Quoted(root_ + "/usr/bin/sondrix")).out.find("not stripped"), std::string::npos);
  // Every archive member belongs to root.
  const ShellRun list = Shell("dpkg-deb -c " + Quoted(deb_));
  for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_NE(list.out.substr(at, end - at).find(" root/root "), std::string::npos) << list.out.substr(at, end - at);
}

// cmake --install puts the same files in place, the pages as they are.
TEST(InstallTest, PutsTheProgramsPagesCompletionAndDocumentsInPlace) {
  ScratchDir dir;
  const ShellRun install =
      Shell("cmake --install " + Quoted(BUILD_DIR) + " --prefix " + Quoted(dir.File("prefix")) + " >/dev/null");
  ASSERT_EQ(install.exit_code, 0);
  for (const char* file : {"bin/sondrix", "bin/sondrix-tapes", "share/man/man1/sondrix.1",
                           "share/man/man1/sondrix-tapes.1", "share/bash-completion/completions/sondrix-tapes",
                           "share/doc/sondrix/README.md", "share/doc/sondrix/copyright"})
    EXPECT_TRUE(dir.Exists(std::string("prefix/") + file)) << file;
  EXPECT_NE(dir.Read("prefix/share/man/man1/sondrix.1").find(".TH SONDRIX 1"), std::string::npos);
}

TEST_F(PackageTest, ControlFieldsNameTheVersionAndEveryLibraryAndTheFont) {
  EXPECT_EQ(Field("Package"), "sondrix");
  EXPECT_EQ(Field("Version"), SONDRIX_VERSION);
  EXPECT_EQ(std::filesystem::path(deb_).filename(), std::string("sondrix_") + SONDRIX_VERSION + "_amd64.deb");
  const std::string depends = ", " + Field("Depends") + ",";
  for (const char* needed : {"fonts-dejavu-core,", "libc6 ", "libncursesw6 ", "libcairo2 ", "libcups2 ", "libpaper1,",
                             "libfontconfig1 ", "libstdc++6 "})
    EXPECT_NE(depends.find(std::string(", ") + needed), std::string::npos) << needed << " in" << depends;
}

TEST_F(PackageTest, LintianFindsNoError) {
  const ShellRun lintian = Shell("lintian --allow-root " + Quoted(deb_) + " 2>&1");
  EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;
  EXPECT_EQ(lintian.exit_code, 0) << lintian.out;
}

TEST_F(PackageTest, ManualPagesRenderWithoutWarnings) {
  struct Page {
    const char* file;
    std::vector<const char*> says;
  };
  const Page pages[] = {
      {"sondrix.1.gz",
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): "Sondrix " SONDRIX_VERSION is one text
       {"SONDRIX(1)", "Sondrix " SONDRIX_VERSION, "SONDRIX.OIX", "SONDRIX.LCK", "SONDRIX.IMP",
        "~/.config/sondrix/settings", "/dev/ttyS0", "in overwrite mode", "curly quotes", "EXIT STATUS",
        "sondrix-tapes(1)"}},
      {"sondrix-tapes.1.gz", {"SONDRIX-TAPES(1)"}},
  };
  for (const Page& page : pages) {
    const std::string path = root_ + "/usr/share/man/man1/" + page.file;
    const ShellRun warnings = Shell("MANWIDTH=80 man --warnings -l " + Quoted(path) + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings.out, "") << page.file;
    const ShellRun text = Shell("MANWIDTH=80 man -l " + Quoted(path) + " 2>/dev/null | col -b");
    EXPECT_EQ(text.exit_code, 0);
    for (const char* words : page.says)
      EXPECT_NE(text.out.find(words), std::string::npos) << page.file << ": " << words;
  }
}

// The completion as bash-completion finds it for a command it has not seen
// yet: by the command's name, in the completions folder of the data folders.
TEST_F(PackageTest, BashCompletesCommandsOptionsChoicesAndDatabases) {
  dir_.Write("TAPES.DAT", "");
  dir_.Write("list.csv", "");
  struct Case {
    std::vector<std::string> words;  // the last one is being completed
    std::string completions;
  };
  const Case cases[] = {
      {{"ex"}, "export"},
      {{"--v"}, "--version"},
      {{""}, "export import check find labels plan add --help --version"},
      {{"export", "--format", "j"}, "json jsonl"},
      {{"labels", "--format", ""}, "pdf png"},
      {{"labels", "--format", "j"}, ""},
      {{"labels", "--marks", ""}, "crop,fold crop fold none"},
      {{"labels", "--paper", ""}, "a4 letter"},
      {{"add", "--tape", "C1"}, "C120"},
      {{"import", "--s"}, "--strict"},
      {{"plan", "--no"}, "--no-timing"},
      {{"add", "--dry"}, "--dry-run"},
      {{"add", "--side-a-"}, "--side-a-title"},
      {{"add", "--database", "T"}, "TAPES"},
      {{"import", "li"}, "list.csv"},
      {{"import", "list.csv", ""}, "TAPES"},
      {{"check", "T"}, "TAPES"},
      {{"find", "abba", ""}, "TAPES"},
  };
  for (const Case& c : cases) {
    std::string words = "sondrix-tapes";
    for (const std::string& w : c.words) words += " " + Quoted(w);
    const std::string script = "source /usr/share/bash-completion/bash_completion\n"
                               "_completion_loader sondrix-tapes\n"
                               "complete -p sondrix-tapes\n"
                               "COMP_WORDS=(" +
                               words + "); COMP_CWORD=" + std::to_string(c.words.size()) +
                               "\n"
                               "_sondrix_tapes; echo \"${COMPREPLY[*]}\"\n";
    const ShellRun bash = Shell("cd " + Quoted(dir_.Path()) + " && XDG_DATA_DIRS=" + Quoted(root_ + "/usr/share") +
                                " bash --norc -c " + Quoted(script));
    EXPECT_EQ(bash.out, "complete -F _sondrix_tapes sondrix-tapes\n" + c.completions + "\n") << words;
  }
}

// The long options as --help, the manual page and the completion name
// them: one set in all three, and each that the completion offers for a
// command is one the command takes.
TEST_F(PackageTest, HelpPageAndCompletionNameTheSameOptionsAndTheCommandsTakeThem) {
  const std::string tool = Quoted(root_ + "/usr/bin/sondrix-tapes");
  const auto options = [](const std::string& text) {
    std::set<std::string> found;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
      found.insert(it->str());
    return found;
  };
  const auto completed = [&](const std::string& words, int cword) {
    const std::string script = "source /usr/share/bash-completion/bash_completion\n"
                               "_completion_loader sondrix-tapes\n"
                               "COMP_WORDS=(" +
                               words + "); COMP_CWORD=" + std::to_string(cword) +
                               "\n"
                               "_sondrix_tapes; echo \"${COMPREPLY[*]}\"\n";
    return Shell("cd " + Quoted(dir_.Path()) + " && XDG_DATA_DIRS=" + Quoted(root_ + "/usr/share") +
                 " bash --norc -c " + Quoted(script))
        .out;
  };
  const std::set<std::string> help = options(Shell(tool + " --help").out);
  // The page's source: its hyphens are escaped, and rendering could break a name at one.
  const std::set<std::string> page =
      options(Shell("zcat " + Quoted(root_ + "/usr/share/man/man1/sondrix-tapes.1.gz") + " | sed 's/\\\\-/-/g'").out);
  std::set<std::string> completion = options(completed("sondrix-tapes --", 1));
  for (const char* command : {"export", "import", "check", "find", "labels", "plan", "add"}) {
    const std::set<std::string> offered = options(completed(std::string("sondrix-tapes ") + command + " --", 2));
    EXPECT_TRUE(offered.contains("--help")) << command;
    for (const std::string& option : offered) {
      completion.insert(option);
      // Taken, with a value or without: then --help ends the command at once.
      const std::string run = tool + " " + command + " ";
      const bool taken = Shell(run + option + " --help >/dev/null 2>&1").exit_code == 0 ||
                         Shell(run + option + "=1 --help >/dev/null 2>&1").exit_code == 0;
      EXPECT_TRUE(taken) << command << " " << option;
    }
  }
  EXPECT_EQ(help, page);
  EXPECT_EQ(help, completion);
}

TEST_F(PackageTest, TheToolPrintsTheVersion) {
  const ShellRun version = Shell(Quoted(root_ + "/usr/bin/sondrix-tapes") + " --version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("sondrix-tapes ") + SONDRIX_VERSION + "\n");
}

// The installed program belongs to root; a user without privileges changes
// the port, and the settings go to the user's own file, from which the next
// start takes them. A damaged user file is ignored with a line.
class InstalledProgramTest : public PackageTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
    PackageTest::SetUp();
    for (const char* folder : {"home", "work"}) {
      ASSERT_EQ(mkdir(dir_.File(folder).c_str(), 0755), 0);
      ASSERT_EQ(chown(dir_.File(folder).c_str(), 65534, 65534), 0);
    }
    program_ = dir_.Read("root/usr/bin/sondrix");
  }
  void Start() {
    term_.emplace(Options().Cwd(dir_.File("work")).Env("HOME=" + dir_.File("home")).Env("XDG_CONFIG_HOME"));
    term_->Start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", root_ + "/usr/bin/sondrix"});
  }
  void ToMenu() {
    ASSERT_TRUE(T().Appears("Press any key to continue.", std::chrono::seconds(10)));
    ASSERT_TRUE(T().Appears("Version " SONDRIX_VERSION));
    ASSERT_TRUE(T().WaitForQuiet());
    T().Char(' ');
    ASSERT_TRUE(T().Appears("Quit program"));
    ASSERT_TRUE(T().WaitForQuiet());
  }
  void OpenPrinterSetup() {
    T().Char('C');
    ASSERT_TRUE(T().Appears("Does your printer support"));
    ASSERT_TRUE(T().WaitForQuiet());
  }
  ::testing::AssertionResult Shows(int col, int row, const std::string& text) {
    if (T().WaitFor([&] { return T().Text(col, row, static_cast<int>(text.size())) == text; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" at " << col << "," << row << "\n" << T().Dump();
  }
  void Quit() {
    ASSERT_TRUE(T().Appears("Quit program"));
    ASSERT_TRUE(T().WaitForQuiet());
    T().Char('Q');
    EXPECT_EQ(T().WaitExit(), 0) << T().Dump();
  }
  Terminal& T() { return *term_; }

  std::optional<Terminal> term_;
  std::string program_;
};

TEST_F(InstalledProgramTest, SettingsAreKeptInTheUsersFileAndADamagedOneIsIgnored) {
  Start();
  ToMenu();
  OpenPrinterSetup();
  T().Key(VTERM_KEY_TAB);
  T().Type(" ");
  ASSERT_TRUE(Shows(55, 5, " LPT1 "));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Type("pdf");
  T().Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(47, 5, "PDF "));
  T().Key(FKey(2));
  ASSERT_TRUE(T().Appears(" Confirmation "));
  ASSERT_TRUE(T().WaitForQuiet());
  T().Key(VTERM_KEY_ENTER);
  EXPECT_TRUE(Shows(12, 7, "The program file cannot be changed by this user."));
  EXPECT_TRUE(Shows(12, 8, "The settings were kept for this user in ~/.config/sondrix/settings."));
  Quit();

  EXPECT_EQ(dir_.Read("root/usr/bin/sondrix"), program_) << "the program file is as installed";
  const std::string user_file = dir_.Read("home/.config/sondrix/settings");
  ASSERT_EQ(user_file.size(), 170u);
  EXPECT_EQ(user_file.substr(1, 4), "\x03PDF");
  struct stat status {};
  ASSERT_EQ(stat(dir_.File("home/.config/sondrix").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(status.st_uid, 65534u);

  Start();
  ToMenu();
  OpenPrinterSetup();
  EXPECT_TRUE(Shows(47, 5, "PDF "));
  T().Key(VTERM_KEY_ESCAPE);
  Quit();

  ASSERT_EQ(truncate(dir_.File("home/.config/sondrix/settings").c_str(), 169), 0);
  Start();
  EXPECT_TRUE(Shows(12, 7, "The settings in ~/.config/sondrix/settings are damaged and were"));
  EXPECT_TRUE(Shows(12, 8, "ignored: those of the program file are used."));
  ToMenu();
  OpenPrinterSetup();
  EXPECT_TRUE(Shows(47, 5, "LPT1"));
  T().Key(VTERM_KEY_ESCAPE);
  Quit();
  EXPECT_EQ(dir_.Read("home/.config/sondrix/settings").size(), 169u) << "left as it was";
}

}  // namespace
