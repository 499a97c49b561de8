/*
 * Feeds button changes to a ClickTracker and checks the event each one gives. The tracker keeps
 * state between calls: it gathers the buttons pressed and gives a click when the last one is
 * released. Motion and wheel notches are reported at once. Positions go in counted from 0 and come
 * out counted from 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mouse.h"

namespace {

using platform::ButtonChange;

ButtonChange Down(bool left, bool middle, bool right) {
  ButtonChange c;
  c.left_down = left;
  c.middle_down = middle;
  c.right_down = right;
  return c;
}
ButtonChange Up(bool left, bool middle, bool right) {
  ButtonChange c;
  c.left_up = left;
  c.middle_up = middle;
  c.right_up = right;
  return c;
}
const ButtonChange kLeftDown = Down(true, false, false), kLeftUp = Up(true, false, false);
const ButtonChange kRightDown = Down(false, false, true), kRightUp = Up(false, false, true);
const ButtonChange kMiddleDown = Down(false, true, false), kMiddleUp = Up(false, true, false);

struct ClickCase {
  const char* name;
  std::vector<ButtonChange> events;
  std::uint16_t button;  // of the click the last event gives
};

TEST(TerminalMouse, ClickOnReleaseAsTheStrongestCombinationHeld) {
  // The middle button counts as both. In the fourth row the left release gives no click because
  // the right button is still held; the right release then gives one for both. A release whose
  // press was never seen still clicks as its own button.
  const ClickCase cases[] = {
      {"left", {kLeftDown, kLeftUp}, platform::kLeftButtonKey},
      {"right", {kRightDown, kRightUp}, platform::kRightButtonKey},
      {"middle", {kMiddleDown, kMiddleUp}, platform::kBothButtonsKey},
      {"left and right, left let go first", {kLeftDown, kRightDown, kLeftUp, kRightUp}, platform::kBothButtonsKey},
      {"right then left, overlapping", {kRightDown, kLeftDown, kRightUp, kLeftUp}, platform::kBothButtonsKey},
      {"release without press", {kRightUp}, platform::kRightButtonKey},
  };
  for (const ClickCase& c : cases) {
    platform::ClickTracker tracker;
    platform::MouseEvent last;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      last = tracker.Feed(c.events[i], 9, 4);
      // Any event before the last must not click, or one gesture would act twice.
      if (i + 1 < c.events.size()) {
        EXPECT_NE(last.kind, platform::MouseEventKind::kClick) << c.name << " at " << i;
      }
    }
    EXPECT_EQ(last.kind, platform::MouseEventKind::kClick) << c.name;
    EXPECT_EQ(last.button, c.button) << c.name;
    EXPECT_EQ(last.col, 10) << c.name;
    EXPECT_EQ(last.row, 5) << c.name;
  }
}

// If the right button were still remembered, the second click would come out as both buttons.
TEST(TerminalMouse, ACombinationIsForgottenAfterItsClick) {
  platform::ClickTracker tracker;
  tracker.Feed(kRightDown, 0, 0);
  tracker.Feed(kRightUp, 0, 0);
  tracker.Feed(kLeftDown, 0, 0);
  EXPECT_EQ(tracker.Feed(kLeftUp, 0, 0).button, platform::kLeftButtonKey);
}

TEST(TerminalMouse, MotionIsReportedAsMotion) {
  platform::ClickTracker tracker;
  ButtonChange move;
  move.motion = true;
  const platform::MouseEvent e = tracker.Feed(move, 39, 11);
  EXPECT_EQ(e.kind, platform::MouseEventKind::kMotion);
  EXPECT_EQ(e.col, 40);
  EXPECT_EQ(e.row, 12);
}

TEST(TerminalMouse, AWheelNotchIsReportedOnItsOwnAndLeavesAClickAlone) {
  platform::ClickTracker tracker;
  ButtonChange up, down;
  up.wheel_up = true;
  down.wheel_down = true;
  // The left button stays held across both notches, so its release must still give a left click.
  tracker.Feed(kLeftDown, 0, 0);
  const platform::MouseEvent notch = tracker.Feed(up, 3, 2);
  EXPECT_EQ(notch.kind, platform::MouseEventKind::kWheel);
  EXPECT_EQ(notch.button, platform::kWheelUpKey);
  EXPECT_EQ(tracker.Feed(down, 3, 2).button, platform::kWheelDownKey);
  const platform::MouseEvent click = tracker.Feed(kLeftUp, 0, 0);
  EXPECT_EQ(click.kind, platform::MouseEventKind::kClick);
  EXPECT_EQ(click.button, platform::kLeftButtonKey);
}

}  // namespace
