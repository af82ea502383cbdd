// A windowed game sleeps while nothing moves: the real game, headless, tells after each frame
// whether it would. A level whose picture stands still settles into stillness; the tutorial
// hand, a held pointer and a popup's motion keep frames coming until they are done.
#include <gtest/gtest.h>

#include "e2e/GameRun.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"

namespace df {
namespace {

class Idle : public test::GameRun {
 protected:
  void Open(int level) {
    MakeFolder("df_idle_");
    Options o = GameOptions();
    o.level = level;
    ASSERT_NO_FATAL_FAILURE(BootToLevel(o));
  }
  // Frames until the game is still, at most `limit`; -1 when it never is.
  int FramesUntilStill(int limit) {
    for (int i = 0; i < limit; ++i) {
      if (_app.Still()) return i;
      _app.Step();
    }
    return _app.Still() ? limit : -1;
  }
  // Whether any of the next `n` frames is still.
  bool AnyStill(int n) {
    for (int i = 0; i < n; ++i) {
      _app.Step();
      if (_app.Still()) return true;
    }
    return false;
  }
};

TEST_F(Idle, AStillLevelSleepsUntilInputAndAPressedPointerWakesIt) {
  ASSERT_NO_FATAL_FAILURE(Open(12));
  ASSERT_GE(FramesUntilStill(600), 0) << "level 12 never stood still";
  // Still means still: the next frames change nothing either, and no wake-up is timed soon.
  _app.Step();
  EXPECT_TRUE(_app.Still());
  EXPECT_GT(Wake::Next() - Time::time.Peek(), 1.0);

  // A held pointer is a stroke in progress, even when it does not move.
  Script(nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", "down"}, {"x", 540}, {"y", 1000}}}));
  EXPECT_FALSE(AnyStill(30)) << "a held pointer let the game sleep";
  Script(nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", "up"}, {"x", 540}, {"y", 1000}}}));
  EXPECT_GE(FramesUntilStill(600), 0) << "the game never settled after the pointer went up";
}

TEST_F(Idle, TheTutorialHandKeepsFramesComing) {
  ASSERT_NO_FATAL_FAILURE(Open(1));
  EXPECT_FALSE(AnyStill(240)) << "level 1's tutorial hand moves all the time";
}

TEST_F(Idle, APopupSettlesAndClosingItSettlesAgain) {
  ASSERT_NO_FATAL_FAILURE(Open(12));
  ASSERT_GE(FramesUntilStill(600), 0);
  // The popup offering a video dims the screen: frames come until it stands, then none.
  Click("ButtonHintVideo");
  EXPECT_FALSE(_app.Still()) << "the popup's first frame";
  EXPECT_GE(FramesUntilStill(600), 0) << "the open popup never settled";
  auto* close = GameObject::Find("ButtonClose");
  ASSERT_TRUE(close && close->activeInHierarchy()) << "no popup";
  Click("ButtonClose");
  EXPECT_GE(FramesUntilStill(600), 0) << "closing the popup never settled";
}

}  // namespace
}  // namespace df
