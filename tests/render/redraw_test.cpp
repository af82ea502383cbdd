// Frames drawn region by region must show what a full redraw shows, frame after frame, through
// the game's animations: the tutorial hand, popups that dim the screen and fade away, a stroke
// with its pencil and trail, the win with its confetti. The backend's check draws every frame
// again from scratch and counts the frames whose pixels differ.
#include <gtest/gtest.h>

#include <string>

#include "app/GameApp.h"
#include "e2e/GameRun.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/sdl/SdlBackend.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"

namespace df {
namespace {

class Redraw : public test::GameRun {
 protected:
  // The game on a fresh player, at level number `level` of the play order, until it can be drawn on.
  void Start(int level) {
    MakeFolder("df_redraw_");
    SdlBackend::checkRedraws = true;
    _mismatches = SdlBackend::RedrawMismatches();
    Options o = GameOptions();
    o.level = level;
    Boot(o);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil(Ready, 200));
  }
  static bool Ready() {
    auto* c = GameController::instance;
    return c && c->currentLevel && !c->currentLevel->complete && !c->currentLevel->GestureTriggers().empty();
  }
  void TearDown() override {
    GameRun::TearDown();
    SdlBackend::checkRedraws = false;
  }
  int Mismatches() const { return SdlBackend::RedrawMismatches() - _mismatches; }

  int _mismatches = 0;
};

TEST_F(Redraw, MatchesAFullRedrawThroughAStrokeAndTheWin) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  Steps(20);  // the tutorial hand moves over the still picture
  EXPECT_EQ(Mismatches(), 0) << "still level";

  // The advert's panel covers the screen and goes again, given up.
  Click("ButtonSkip");
  Steps(30);
  Click("AdCloseButton");
  Steps(30);
  EXPECT_EQ(Mismatches(), 0) << "advert opened and given up";

  // Draw the roof: line, pencil and trail, then the win and its confetti.
  Ref<BaseLevel> level = GameController::instance->currentLevel;
  for (const auto& t : level->GestureTriggers()) {
    ASSERT_TRUE(StepUntil([&] { return t && t->gameObject()->activeInHierarchy() && t->Detector(); }, 100));
    const GesturePattern* pattern = t->HintPattern();
    ASSERT_NE(pattern, nullptr);
    FeedStrokeFrames(PatternStrokeFrames(*pattern, t->Detector()->DetectionRect(), Camera::Main()), [&] { _app.Step(); });
  }
  EXPECT_TRUE(StepUntil([&] { return level && level->complete; }, 60)) << "the roof did not win the level";
  ASSERT_TRUE(StepUntil([] {
    auto* b = GameObject::Find("ButtonNextLevel");
    return b && b->activeInHierarchy();
  }, 600)) << "the next-level button never came";
  EXPECT_EQ(Mismatches(), 0) << "stroke and win";
}

TEST_F(Redraw, MatchesAFullRedrawThroughAPopupAndAHint) {
  ASSERT_NO_FATAL_FAILURE(Start(4));  // past the tutorial levels, so hints show
  // The popup offering a video dims the screen and fades away again.
  Click("ButtonHintVideo");
  ASSERT_TRUE(StepUntil([] {
    auto* b = GameObject::Find("ButtonClose");
    return b && b->activeInHierarchy();
  }, 30)) << "no popup";
  Steps(20);
  Click("ButtonClose");
  Steps(30);
  EXPECT_EQ(Mismatches(), 0) << "popup opened and closed";
  // A hint paid with a key: the counter changes, the key price goes, the hint's marks appear.
  Click("ButtonHint");
  Steps(40);
  EXPECT_EQ(Mismatches(), 0) << "hint";
}

}  // namespace
}  // namespace df
