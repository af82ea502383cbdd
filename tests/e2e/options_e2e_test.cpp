// The comfort options in the real game, through pointer input only: the settings window's
// options panel flips them, each is in user.db at once and in effect at once, and a restart
// keeps them.
#include <gtest/gtest.h>

#include "e2e/GameRun.h"
#include "engine/anim/Motion.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/PlayerOptions.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/SettingsWindow.h"

namespace df::test {
namespace {

class Options_ : public GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_options_");
    BootToLevel(GameOptions());
  }
  GestureLineDrawer* Drawer() const {
    auto* level = GameController::instance->currentLevel.Get();
    return level ? level->gameObject()->GetComponent<GestureLineDrawer>() : nullptr;
  }
  // A press and release at window pixels, next frame.
  void TapAt(Vec2 p) {
    Play({{{PointerEventType::Down, PointerEvent::MOUSE_ID, p}}, {{PointerEventType::Up, PointerEvent::MOUSE_ID, p}}});
    Steps(2);
  }
  // A point just outside the object's rectangle, to its lower right, in window pixels.
  static Vec2 JustOutside(const std::string& name, float worldUnits) {
    auto* rt = GameObject::Find(name)->GetComponent<RectTransform>();
    const Rect r = rt->WorldRect();
    return Camera::Main().WorldToScreenPoint({r.x + r.width + worldUnits, r.y - worldUnits, 0});
  }
};

TEST_F(Options_, EachOptionIsStoredTakesEffectAndSurvivesARestart) {
  ASSERT_FALSE(HasFatalFailure());
  const auto& settings = GameController::Settings();  // this world's; a restart makes another
  ASSERT_TRUE(Drawer());
  EXPECT_EQ(Drawer()->lineThickness, settings.lineThickness);
  EXPECT_EQ(FieldOf(Db(), "User", 1, "isThickLine"), "False");

  Click("ButtonSettings", 2);
  Click("ButtonOptions", 2);
  ASSERT_TRUE(GameObject::Find("OptionsPanel")) << "the options panel opens";
  for (const char* name : {"ThickLineSwitcher", "LineColorSwitcher", "ReducedMotionSwitcher", "TouchMarginSwitcher"})
    Click(name, 2);
  for (const char* field : {"isThickLine", "isColorBlindLine", "isReducedMotion", "isLargeTouchMargin"})
    EXPECT_EQ(FieldOf(Db(), "User", 1, field), "True") << field << " is stored the moment it flips";
  EXPECT_FALSE(Motion::Enabled());
  EXPECT_EQ(EventSystem::touchMargin, PlayerOptions::LARGE_TOUCH_MARGIN);
  EXPECT_EQ(Drawer()->lineThickness, settings.lineThickness * PlayerOptions::THICK_LINE_FACTOR)
      << "the level on screen takes the bolder line at once";
  EXPECT_TRUE(Drawer()->lineColor == PlayerOptions::COLOR_BLIND_LINE);
  Click("ButtonOptionsClose", 2);
  EXPECT_FALSE(GameObject::Find("OptionsPanel"));
  Click("ButtonBack", 5);

  // With the margin, a tap that just misses the gear still opens the settings.
  auto* settingsWindow = WindowManager::GetWindowInstance<SettingsWindow>();
  TapAt(JustOutside("ButtonSettings", 20));
  EXPECT_EQ(WindowManager::CurrentWindow(), settingsWindow);
  Click("ButtonBack", 5);

  // A restart reads them back from user.db.
  _app.Shutdown();
  EXPECT_TRUE(Motion::Enabled()) << "a reset world starts without them";
  BootToLevel(GameOptions());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(Motion::Enabled());
  EXPECT_EQ(EventSystem::touchMargin, PlayerOptions::LARGE_TOUCH_MARGIN);
  EXPECT_EQ(Drawer()->lineThickness, GameController::Settings().lineThickness * PlayerOptions::THICK_LINE_FACTOR);
}

TEST_F(Options_, WithoutTheMarginATapBesideAButtonMissesIt) {
  ASSERT_FALSE(HasFatalFailure());
  auto* game = WindowManager::GetWindowInstance<GameWindow>();
  TapAt(JustOutside("ButtonSettings", 20));
  EXPECT_EQ(WindowManager::CurrentWindow(), game);
}

TEST_F(Options_, TheMarginNeverReachesThroughAPanelAbove) {
  ASSERT_FALSE(HasFatalFailure());
  EventSystem::touchMargin = PlayerOptions::LARGE_TOUCH_MARGIN;
  Click("ButtonSettings", 2);
  auto* settingsWindow = WindowManager::GetWindowInstance<SettingsWindow>();
  ASSERT_EQ(WindowManager::CurrentWindow(), settingsWindow);
  const Vec2 besideBack = JustOutside("ButtonBack", 20);
  // The options panel's shroud covers the settings: beside the back button under it, nothing.
  Click("ButtonOptions", 2);
  ASSERT_TRUE(GameObject::Find("OptionsPanel"));
  TapAt(besideBack);
  EXPECT_EQ(WindowManager::CurrentWindow(), settingsWindow) << "the press went through the shroud";
  EXPECT_TRUE(GameObject::Find("OptionsPanel"));
  // Without the panel, the same tap reaches the back button.
  Click("ButtonOptionsClose", 2);
  TapAt(besideBack);
  EXPECT_NE(WindowManager::CurrentWindow(), settingsWindow);
}

}  // namespace
}  // namespace df::test
