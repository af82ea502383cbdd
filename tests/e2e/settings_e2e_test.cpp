// The settings window in the real game, headless, reached through pointer input only: the
// game screen's gear opens it, a switch flip is in user.db at once, back and a rightward swipe
// return to the game; and settings opened in the middle of a win's celebration no longer
// strand the player on a finished level without a next-level button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "engine/core/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "gameplay/PencilDrawSound.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/SettingsWindow.h"
#include "ui/menu/Switcher.h"

namespace df {
namespace {

using test::FieldOf;

class SettingsRun : public test::GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_settings_");
    BootToLevel(GameOptions());
    if (HasFatalFailure()) return;
    game = WindowManager::GetWindowInstance<GameWindow>();
    settings = WindowManager::GetWindowInstance<SettingsWindow>();
    ASSERT_TRUE(game && settings);
  }
  void Click(const std::string& object) { GameRun::Click(object, 2); }
  bool On(const BaseWindow* w) const { return WindowManager::CurrentWindow() == w && w->gameObject()->activeSelf(); }

  GameWindow* game = nullptr;
  SettingsWindow* settings = nullptr;
  LogCapture log;
};

TEST_F(SettingsRun, GearThenSoundOffThenBackIsStoredAndSwipeGoesBackToo) {
  ASSERT_EQ(FieldOf(Db(), "User", 1, "isSound"), "True");
  // A stroke first, so the pencil has started and follows the sound switch.
  std::vector<std::vector<PointerEvent>> stroke = {{{PointerEventType::Down, PointerEvent::MOUSE_ID, {400, 1150}}}};
  for (int i = 1; i <= 10; ++i) stroke.push_back({{PointerEventType::Move, PointerEvent::MOUSE_ID, {400.f + 30.f * i, 1150}}});
  stroke.push_back({{PointerEventType::Up, PointerEvent::MOUSE_ID, {700, 1150}}});
  Play(stroke);
  auto* pencil = game->pensil->gameObject()->GetComponent<PencilDrawSound>();
  ASSERT_TRUE(pencil && pencil->source);
  ASSERT_FALSE(pencil->source->mute());
  Steps(30);
  Click("ButtonSettings");
  ASSERT_TRUE(On(settings)) << "the gear opens the settings window";
  EXPECT_TRUE(settings->soundSwitcher->state) << "it shows the stored setting";

  Click("SoundSwitcher");
  EXPECT_FALSE(settings->soundSwitcher->state);
  EXPECT_EQ(FieldOf(Db(), "User", 1, "isSound"), "False") << "stored the moment it flips";
  EXPECT_EQ(FieldOf(Db(), "User", 1, "isMusic"), "True") << "the other switches are left alone";
  EXPECT_TRUE(log.ContainsInfo("Sound SwipeWindow"));
  EXPECT_TRUE(pencil->source->mute()) << "the pencil's scratch follows the switch";
  Steps(30);
  EXPECT_LT(settings->soundSwitcher->buttonTransform->gameObject()->localPosition.x, 0) << "the knob slid to off";

  Click("ButtonBack");
  EXPECT_TRUE(On(game)) << "back returns to the game window";
  EXPECT_FALSE(settings->gameObject()->activeSelf());

  // Again, and out with a finger dragged to the right.
  Click("ButtonSettings");
  ASSERT_TRUE(On(settings));
  EXPECT_FALSE(settings->soundSwitcher->state) << "it reopens with the stored setting";
  std::vector<std::vector<PointerEvent>> swipe = {{{PointerEventType::Down, PointerEvent::MOUSE_ID, {300, 1500}}}};
  for (int i = 1; i <= 4; ++i) swipe.push_back({{PointerEventType::Move, PointerEvent::MOUSE_ID, {300.f + 80.f * i, 1505}}});
  swipe.push_back({{PointerEventType::Up, PointerEvent::MOUSE_ID, {620, 1505}}});
  Play(swipe);
  EXPECT_TRUE(On(game)) << "the swipe closes the settings window";
  EXPECT_EQ(FieldOf(Db(), "User", 1, "isSound"), "False");
}

TEST_F(SettingsRun, SettingsOpenedDuringAWinLeaveTheNextLevelButtonOnReturn) {
  auto* c = GameController::instance;
  // Opened as soon as the gear answers (a level's win animation holds the top panel for a
  // while), and on the next win later in the celebration, while the advert is awaited.
  for (int wait : {0, 60}) {
    SCOPED_TRACE("settings " + std::to_string(wait) + " frames after the gear answers");
    const int level = c->CurrentLevelIndex();
    DrawLevel();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([&] { return game->topPanelGraphicRaycaster->enabled(); }, 300));
    Steps(wait);
    ASSERT_FALSE(game->NextLevelReady()) << "the celebration is still under way";
    Click("ButtonSettings");
    ASSERT_TRUE(On(settings));
    Steps(200);  // far longer than the celebration
    Click("ButtonBack");
    ASSERT_TRUE(On(game));
    ASSERT_TRUE(StepUntil([&] { return game->NextLevelReady(); }, 400)) << "stuck on a finished level";
    auto* next = GameObject::Find("ButtonNextLevel");
    ASSERT_TRUE(next && next->activeInHierarchy());
    EXPECT_EQ(c->CurrentLevelIndex(), level + 1) << "the next level was chosen once";
    EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), std::to_string(level));
    Click("ButtonNextLevel");
    ASSERT_TRUE(StepUntil([&] { return c->currentLevel && !c->currentLevel->complete; }, 60));
    EXPECT_EQ(c->CurrentLevelIndex(), level + 1);
    EXPECT_EQ(FieldOf(Db(), "User", 1, "lastLoadedLevel"), std::to_string(level + 1));
    Steps(30);
  }
}

}  // namespace
}  // namespace df
