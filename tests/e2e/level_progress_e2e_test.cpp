// The player's progress through pointer input in the real game, headless: a replay of an
// earlier level from the level list keeps the list's "current" ring on the level the player
// reached, also once the record is written again (a restart starts there); a win left before
// "Next" and two skips leave the next, skipped and current levels open; and the hint button of a tutorial level,
// whose hand already shows the way, takes the hint without charging keys.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/LevelCollectionItem.h"

namespace df {
namespace {

using test::FieldOf;

class ProgressRun : public test::GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_progress_");
    BootToLevel(GameOptions());
    if (HasFatalFailure()) return;
    window = WindowManager::GetWindowInstance<GameWindow>();
    ASSERT_TRUE(window);
  }
  void Click(const std::string& object) { GameRun::Click(object, 2); }
  /// The level list's button of a level number (the list must be open), or null.
  static LevelCollectionItem* ListButton(int level) {
    auto* list = GameObject::Find("LevelListWidget");
    if (!list) return nullptr;
    for (auto* b : list->GetComponentsInChildren<LevelCollectionItem>(false))
      if (b->Level() == level) return b;
    return nullptr;
  }
  /// The level numbers whose button shows the "current" ring.
  static std::vector<int> Ringed() {
    std::vector<int> out;
    auto* list = GameObject::Find("LevelListWidget");
    if (!list) return out;
    for (auto* b : list->GetComponentsInChildren<LevelCollectionItem>(false))
      if (b->current && b->current->activeSelf()) out.push_back(b->Level());
    return out;
  }
  int Keys() const { return std::stoi(FieldOf(Db(), "User", 1, "keyCount")); }

  GameWindow* window = nullptr;
  LogCapture log;
};

TEST_F(ProgressRun, AReplayFromTheListKeepsTheRingOnTheLevelReached) {
  auto* c = GameController::instance;
  DrawLevel();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(StepUntil([&] { return window->NextLevelReady(); }, 400));
  Click("ButtonNextLevel");
  ASSERT_EQ(c->CurrentLevelIndex(), 2);

  Click("ButtonLevels");
  ASSERT_TRUE(ListButton(1));
  EXPECT_EQ(Ringed(), std::vector<int>{2});
  ListButton(1)->gameObject()->name = "ReplayOne";
  Click("ReplayOne");
  ASSERT_EQ(c->CurrentLevelIndex(), 1);

  // Anything that writes the player's record (here a settings switch) writes the progress with
  // it; what a restart reads must still be level 2.
  Click("ButtonSettings");
  Click("SoundSwitcher");
  ASSERT_EQ(FieldOf(Db(), "User", 1, "isSound"), "False") << "the record was written";
  Click("ButtonBack");
  ASSERT_EQ(c->CurrentLevelIndex(), 1);
  EXPECT_EQ(FieldOf(Db(), "User", 1, "lastLoadedLevel"), "2");

  Click("ButtonLevels");
  EXPECT_EQ(Ringed(), std::vector<int>{2}) << "the ring stays on the level reached";
}

// A win counts when it is won: leaving on the won screen, before "Next", loses nothing.
TEST_F(ProgressRun, AWinLeftBeforeNextComesBackAsTheNextLevelOpenInTheList) {
  DrawLevel();
  if (HasFatalFailure()) return;
  Steps(10);
  ASSERT_FALSE(window->NextLevelReady()) << "the player leaves before the next-level button";
  Restart(GameOptions());
  if (HasFatalFailure()) return;
  auto* c = GameController::instance;
  window = WindowManager::GetWindowInstance<GameWindow>();
  EXPECT_EQ(c->CurrentLevelIndex(), 2) << "the next start goes on after the won level";
  EXPECT_EQ(c->startType, "new_game");
  EXPECT_EQ(FieldOf(Db(), "User", 1, "lastLoadedLevel"), "2");

  Click("ButtonLevels");
  ASSERT_TRUE(ListButton(2) && ListButton(3));
  EXPECT_FALSE(ListButton(2)->deActiveObject->activeSelf()) << "level 2 is open";
  EXPECT_TRUE(ListButton(2)->current->activeSelf());
  EXPECT_FALSE(ListButton(3)->deActiveObject->activeSelf()) << "as after \"Next\": the level after shows, greyed";
  EXPECT_TRUE(ListButton(4)->deActiveObject->activeSelf());
  ListButton(1)->gameObject()->name = "ReplayOne";
  Click("ReplayOne");
  ASSERT_EQ(c->CurrentLevelIndex(), 1);
  Click("ButtonLevels");
  ListButton(2)->gameObject()->name = "BackToTwo";
  Click("BackToTwo");
  EXPECT_EQ(c->CurrentLevelIndex(), 2) << "level 2 can be tapped";
}

// A skip opens what "Next" would: after two skips the skipped levels and the level played now
// can all be tapped.
TEST_F(ProgressRun, TwoSkipsLeaveTheSkippedLevelsAndTheCurrentOneOpen) {
  auto* c = GameController::instance;
  for (int n = 1; n <= 2; ++n) {
    Click("ButtonSkip");
    WatchVideo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([&] { return c->CurrentLevelIndex() == n + 1; }, 10));
    Steps(5);
  }
  EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), "2");
  Click("ButtonLevels");
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(ListButton(n));
    EXPECT_FALSE(ListButton(n)->deActiveObject->activeSelf()) << "level " << n << " padlocked";
  }
  EXPECT_TRUE(ListButton(5)->deActiveObject->activeSelf());
  EXPECT_EQ(Ringed(), std::vector<int>{3});
  ListButton(2)->gameObject()->name = "SkippedTwo";
  Click("SkippedTwo");
  EXPECT_EQ(c->CurrentLevelIndex(), 2) << "a skipped level can be played";
  Click("ButtonLevels");
  ListButton(3)->gameObject()->name = "CurrentThree";
  Click("CurrentThree");
  EXPECT_EQ(c->CurrentLevelIndex(), 3);
}

TEST_F(ProgressRun, TheTutorialHintButtonTakesTheHintWithoutCharging) {
  auto* c = GameController::instance;
  ASSERT_LE(c->CurrentLevelIndex(), GameSettings::Instance()->tutorialLevelCount) << "level 1 plays the tutorial";
  const int keys = Keys();
  ASSERT_TRUE(GameObject::Find("KeyPrice")) << "the button shows its price";
  log.Clear();
  Click("ButtonHint");
  EXPECT_TRUE(log.ContainsInfo("Sound TapButton")) << "the press is taken";
  EXPECT_EQ(Keys(), keys) << "the tutorial's own markers are not sold";
  EXPECT_EQ(FieldOf(Db(), "UserHelpLevel", c->LevelIndex(), "count"), "") << "no hint bought on this level";
  EXPECT_EQ(GameObject::Find("KeyPrice"), nullptr) << "one hint per level load, as everywhere";
  EXPECT_EQ(c->hintUsed, 1) << "the hint counts for the level's report";
  for (auto& t : c->currentLevel->GestureTriggers())
    for (auto& marker : t->hintList) EXPECT_FALSE(marker->gameObject()->activeSelf()) << "the hand shows the way, not dots";

  log.Clear();
  Click("ButtonHint");
  EXPECT_FALSE(log.ContainsInfo("Sound TapButton")) << "a second press is refused";
  EXPECT_EQ(Keys(), keys);
}

}  // namespace
}  // namespace df
