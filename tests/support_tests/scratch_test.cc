/*
 * Exercises ScratchDir against the real file system. One test follows a single folder from
 * creation through writes, copies, listings and failing reads to its removal; the other compares
 * two folders alive at once. The path is kept in a string outside the inner scope, because the
 * removal can only be checked after the destructor has run.
 */
#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {
namespace {

// Masks off the file-type bits so that the result compares with a plain octal mode. A failed stat
// is reported but does not stop the test.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ScratchDirTest, MakesFilesCopiesWithModeAndRemovesEverything) {
  std::string path;
  {
    ScratchDir dir;
    path = dir.Path();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ModeOf(path), 0700u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{});

    std::string tool = dir.Write("tool", "#!/bin/sh\n", 0750);
    std::string copy = dir.CopyIn(tool, "copy");
    EXPECT_EQ(copy, path + "/copy");
    EXPECT_EQ(ModeOf(copy), 0750u);
    EXPECT_EQ(dir.Read("copy"), "#!/bin/sh\n");
    std::string binary = dir.CopyIn("/bin/true");  // named after the source
    EXPECT_EQ(binary, dir.File("true"));
    EXPECT_EQ(ModeOf(binary), ModeOf("/bin/true"));

    dir.Write("empty", "");
    EXPECT_EQ(dir.Read("empty"), "");
    EXPECT_TRUE(dir.Exists("empty"));
    EXPECT_FALSE(dir.Exists("absent"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"copy", "empty", "tool", "true"}));

    // A read-only sub-folder must not stop the removal.
    std::filesystem::create_directories(dir.File("sub/deeper"));
    dir.Write("sub/deeper/file", "x");
    // Mode 0500 takes away write permission, so an ordinary user cannot unlink deeper from sub
    // until it is given back.
    chmod(dir.File("sub").c_str(), 0500);

    EXPECT_THROW(dir.Read("absent"), std::runtime_error);
    EXPECT_THROW(dir.CopyIn(dir.File("absent"), "x"), std::runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ScratchDirTest, EachIsFresh) {
  ScratchDir a, b("other");
  EXPECT_NE(a.Path(), b.Path());
  EXPECT_NE(b.Path().find("/other-"), std::string::npos);
}

}  // namespace
}  // namespace testsupport
