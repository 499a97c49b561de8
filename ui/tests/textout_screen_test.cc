// Plain text output while the screen is up, and the terminal given back.
#include <gtest/gtest.h>

#include "ui/tests/demo_terminal.h"

namespace {

TEST(TextOut, LinesShowAtTheCursorAndAreRepeatedWhenTheScreenEnds) {
  auto t = uitest::StartDemo("textout");
  ASSERT_TRUE(t.Appears("Error initializing menu: 1001"));
  EXPECT_EQ(t.Text(1, 10, 29), "Error initializing menu: 1001");
  EXPECT_EQ(t.AttrAt(1, 10), 0x1E);
  EXPECT_EQ(t.Text(1, 11, 11), "second line");
  EXPECT_TRUE(t.AltScreen());
  t.Type("x");
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(1, 24, 6) == "fourth"; })) << t.Dump();
  EXPECT_EQ(t.Text(1, 23, 5), "third");
  EXPECT_EQ(t.Text(1, 8, 29), "Error initializing menu: 1001");
  EXPECT_TRUE(t.At(1, 25).Blank());
  t.Type("x");
  EXPECT_EQ(t.WaitExit(), 1);
  // Back on the normal screen, with the cursor shown and the mouse off.
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
  EXPECT_EQ(t.MouseMode(), 0);
  EXPECT_TRUE(t.Contains("Error initializing menu: 1001")) << t.Dump();
  EXPECT_TRUE(t.Contains("second line"));
  EXPECT_TRUE(t.Contains("fourth"));
}

}  // namespace
