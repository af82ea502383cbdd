/*
 * Tests window switching and the playing of a level at two scales. The first group registers small
 * probe windows by hand and counts which hooks the window manager calls on them. The second builds
 * the whole game scene from JSON assets and plays it through queued pointer events, so input,
 * gesture matching, the controller, the backend and the game window all take part. The manager,
 * the controller and the input queue are reached through static state, which the fixtures reset
 * around the tests.
 */
#include <gtest/gtest.h>

#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "flow_fixture.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GestureTrigger.h"

namespace df {
namespace {

// A window that counts its hooks.
struct ProbeWindow : BaseWindow {
  int shows = 0, closes = 0, activates = 0;
  void OnWindowActivate(void*) override { ++activates; }

 protected:
  void OnWindowShow(void*) override { ++shows; }
  void OnWindowClose() override { ++closes; }
};
// The manager looks windows up by exact type, so each probe needs a type of its own even though it
// adds nothing.
struct MenuProbe : ProbeWindow {};
struct SettingsProbe : ProbeWindow {};
struct PanelProbe : ProbeWindow {};

class WindowsTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WindowManager::ResetState();
    auto* m = GameObject::Create("WindowManager")->AddComponent<WindowManager>();
    menu = GameObject::Create("Menu")->AddComponent<MenuProbe>();
    settings = GameObject::Create("Settings")->AddComponent<SettingsProbe>();
    panel = GameObject::Create("Panel")->AddComponent<PanelProbe>();
    panel->isPermanent = true;
    // The list is filled before Init, which registers these windows and switches their objects
    // off.
    m->windows = {menu, settings, panel};
    WindowManager::Init(m);
  }
  void TearDown() override {
    WindowManager::ResetState();
    EngineTest::TearDown();
  }
  MenuProbe* menu = nullptr;
  SettingsProbe* settings = nullptr;
  PanelProbe* panel = nullptr;
};

TEST_F(WindowsTest, RegistrationSwitchesWindowsOffWithoutHooks) {
  EXPECT_FALSE(menu->gameObject()->activeSelf());
  EXPECT_EQ(menu->closes, 0);
  EXPECT_EQ(WindowManager::GetWindowInstance<MenuProbe>(), menu);
  EXPECT_EQ(WindowManager::GetWindowInstance<ProbeWindow>(), nullptr) << "exact types only";
  EXPECT_EQ(WindowManager::GetWindowInstance<BaseWindow>(), nullptr);
}

// Each switch records the window being left, and back shows that one: menu, settings, back to menu
// (its second show), back to settings. Back is itself a switch, which is why it alternates instead
// of walking through a longer history.
TEST_F(WindowsTest, SwitchingClosesTheOtherAndBackReturns) {
  WindowManager::ShowWindow<MenuProbe>();
  WindowManager::ShowWindow<SettingsProbe>();
  EXPECT_FALSE(menu->gameObject()->activeSelf());
  EXPECT_EQ(menu->closes, 1);
  EXPECT_EQ(WindowManager::CurrentWindow(), settings);
  WindowManager::OnBackButtonClicked();
  EXPECT_EQ(WindowManager::CurrentWindow(), menu);
  EXPECT_EQ(menu->shows, 2);
  WindowManager::OnBackButtonClicked();
  EXPECT_EQ(WindowManager::CurrentWindow(), settings) << "back alternates between the last two";
}

// The repeated show neither lists the menu twice nor runs its show hook again. It does make the
// menu its own predecessor, so back leads to the menu once more and raises the activate count from
// 1 to 2.
TEST_F(WindowsTest, ShowingTheCurrentWindowOnlyActivatesIt) {
  WindowManager::ShowWindow<MenuProbe>();
  WindowManager::ShowWindow<MenuProbe>();
  EXPECT_EQ(menu->shows, 1);
  EXPECT_EQ(menu->activates, 1);
  EXPECT_EQ(WindowManager::OpenedWindows().size(), 1u);
  WindowManager::OnBackButtonClicked();
  EXPECT_EQ(menu->activates, 2) << "the previous window is now the same one";
}

TEST_F(WindowsTest, PermanentWindowIsNotListedAndStaysOpenUnlessForced) {
  WindowManager::ShowWindow<MenuProbe>();
  WindowManager::ShowWindow<PanelProbe>();
  EXPECT_EQ(WindowManager::CurrentWindow(), nullptr) << "the menu closed, the panel is not listed";
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  WindowManager::ShowWindow<SettingsProbe>();
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  // The first argument closes the other windows and the second extends that to permanent ones. The
  // settings window opened with the defaults above, so the panel survived it.
  WindowManager::ShowWindow<MenuProbe>(true, true);
  EXPECT_FALSE(panel->gameObject()->activeSelf()) << "forced";
  // Without closeOther even a permanent window is listed, and nothing else is touched.
  WindowManager::ShowWindow<PanelProbe>(false);
  EXPECT_TRUE(menu->gameObject()->activeSelf());
  EXPECT_EQ(WindowManager::CurrentWindow(), panel);
}

// Nothing has been shown yet, so all three calls meet the empty state: an inactive window, no
// current window and no previous one.
TEST_F(WindowsTest, CloseOfAClosedWindowCallsNoHook) {
  menu->Close();
  EXPECT_EQ(menu->closes, 0);
  WindowManager::CloseCurrentWindow();
  WindowManager::OnBackButtonClicked();  // nothing recorded yet: nothing happens
  EXPECT_EQ(menu->shows + settings->shows, 0);
}

// The game scene as an asset: manager, game window, controller and recognizer, wired by ids.
constexpr const char* kScene = R"({"name": "Game", "children": [
  {"name": "WindowManager", "components": [{"type": "WindowManager", "windows": [{"@id": "gw"}]}]},
  {"name": "Recognizer", "components": [{"type": "GestureRecognizer", "id": "rec"}]},
  {"name": "GameWindow", "components": [{"type": "GameWindow", "id": "gw", "levelContainer": {"@id": "container"},
      "buttonNextLevel": {"@id": "next"}, "delayToComplete": 0.2, "delayToAds": 0.2}],
   "children": [{"name": "LevelContainer", "id": "container"}, {"name": "ButtonNextLevel", "id": "next", "active": false}]},
  {"name": "GameController", "components": [{"type": "GameController", "gameWindow": {"@id": "gw"},
      "recognizer": {"@id": "rec"}}]}]})";

// A wall with a missing beam: draw a flat line across the middle.
constexpr const char* kLevel = R"({"name": "Level0005", "components": [{"type": "BaseLevel", "completeType": "All",
    "gesturePatterns": [{"id": "beam", "lines": [{"points": [[0, 0.5], [1, 0.5]], "closed": false}]}]}],
  "children": [
    {"name": "Gap", "components": [{"type": "RectTransform", "sizeDelta": [600, 600]}, {"type": "DrawDetector"},
       {"type": "GestureTrigger", "idGesture": "beam", "showObjects": [{"@id": "beam"}], "hideObjects": [{"@id": "hole"}]}]},
    {"name": "Beam", "id": "beam", "active": false},
    {"name": "Hole", "id": "hole"}]})";

class GameSceneTest : public test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Engine::Reset();  // drop the fixture's hand-built scene: this one comes from its asset
    WindowManager::ResetState();
    Input::Install();
    WriteLevel(5, kLevel);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // prefab is loaded from it.
    std::ofstream(dir / "TestScene.json") << kScene;
    // Clearing comes after both files are written and before the load, so an asset cached earlier
    // under the same name cannot be used in their place.
    Assets::ClearCache();
    scene = Instantiate(*Assets::LoadPrefab("TestScene"));
  }
  void TearDown() override {
    Input::Reset();
    FlowTest::TearDown();
  }
  // Window pixels of a world point under the default 1080 x 1920 camera.
  static Vec2 Screen(float x, float y) { return {x + 540, 960 - y}; }
  // Press, moves and release each get their own frame, so the default stroke takes 1 + 20 + 1 = 22
  // frames. Points are world units around the screen centre: (-280, 4) is queued as pixel (260,
  // 956), because pixel y grows downwards.
  void Stroke(Vec2 from, Vec2 to, int steps = 20) {
    Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, Screen(from.x, from.y)});
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      // With i starting at 1, t runs from 1/20 to 1: the press already covers the start point, and
      // the last move lands on the end point before the release.
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, Screen(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t)});
      Frames(1);
    }
    Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, Screen(to.x, to.y)});
    Frames(1);
  }
  GameObject* scene = nullptr;
};

TEST_F(GameSceneTest, PlaysALevelFromStartToTheNextLevelButton) {
  Frames(3);
  auto* c = GameController::instance;
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->currentLevel) << "the window's start loads the stored level";
  EXPECT_EQ(c->currentLevel->gameObject()->name, "Level0005");
  EXPECT_EQ(c->gameState, GameStates::InGame);
  auto* gameWindow = WindowManager::GetWindowInstance<GameWindow>();
  ASSERT_TRUE(gameWindow);
  EXPECT_TRUE(gameWindow->gameObject()->activeSelf());

  Stroke({0, -250}, {0, 250});  // across the beam's line: matches nothing
  Frames(3);
  EXPECT_EQ(c->errorCount, 1);
  EXPECT_FALSE(c->currentLevel->complete);

  // The trigger is 600 wide, so the beam runs from -300 to 300 at height 0. This stroke stops 20
  // short at both ends and is up to 4 off the line, so the match must allow some tolerance.
  Stroke({-280, 4}, {280, -4});
  auto* level = c->currentLevel.Get();
  EXPECT_TRUE(level->complete);
  EXPECT_TRUE(level->gameObject()->FindChild("Beam")->activeSelf());
  EXPECT_FALSE(level->gameObject()->FindChild("Hole")->activeSelf());
  Frames(2);
  EXPECT_EQ(backend->completed.count(5), 1u) << "the win is recorded under the asset number";
  EXPECT_EQ(c->gameState, GameStates::AfterGame);
  ASSERT_EQ(backend->finishes.size(), 1u);
  EXPECT_EQ(backend->finishes[0].result, "win");
  EXPECT_EQ(backend->finishes[0].levelName, "level_5");
  // The reported name carries the asset number 5, while the level number is the position in the
  // play order, here 1. The single mistake is the vertical stroke from before.
  EXPECT_EQ(backend->finishes[0].levelNumber, 1);
  EXPECT_EQ(backend->finishes[0].mistakes, 1);
  EXPECT_EQ(backend->finishes[0].progress, 1);

  // The scene sets both delays to 0.2, so the button appears only some frames after the win. The
  // limit of 120 ends the wait if it never does.
  for (int i = 0; i < 120 && !gameWindow->NextLevelReady(); ++i) Frames(1);
  ASSERT_TRUE(gameWindow->NextLevelReady());
  EXPECT_EQ(c->CurrentLevelIndex(), 2) << "the completion sequence chose the next level";
  EXPECT_TRUE(gameWindow->buttonNextLevel->activeSelf());

  gameWindow->OnButtonNextLevelClicked();
  EXPECT_EQ(c->currentLevel->gameObject()->name, "Level0002");
  // No frame runs between the click and this check, so the old level has to leave the container
  // during the click itself.
  EXPECT_EQ(gameWindow->levelContainer->ChildCount(), 1u) << "the old level was taken out";
  EXPECT_EQ(Prefs::GetInt("LevelCounts", 1), 3);
  EXPECT_FALSE(gameWindow->buttonNextLevel->activeSelf());
  EXPECT_EQ(c->errorCount, 0);
}

TEST_F(GameSceneTest, LoadingALevelFromAnotherWindowShowsTheGameWindow) {
  Frames(3);
  auto* c = GameController::instance;
  ASSERT_TRUE(c);
  auto* gameWindow = WindowManager::GetWindowInstance<GameWindow>();
  auto* menu = GameObject::Create("Menu")->AddComponent<MenuProbe>();
  // The menu joins the manager's list after start-up without another Init, and ShowWindow finds it
  // there. The assert that the game window went inactive confirms that the switch took place.
  WindowManager::instance->windows.emplace_back(menu);
  WindowManager::ShowWindow<MenuProbe>();
  ASSERT_FALSE(gameWindow->gameObject()->activeSelf());

  c->LoadLevel(2);
  EXPECT_TRUE(gameWindow->gameObject()->activeSelf());
  EXPECT_FALSE(menu->gameObject()->activeSelf()) << "the other window closes";
  EXPECT_EQ(WindowManager::CurrentWindow(), gameWindow);
  ASSERT_TRUE(c->currentLevel);
  EXPECT_EQ(c->currentLevel->gameObject()->parent(), gameWindow->levelContainer.Get());
  EXPECT_EQ(c->currentLevel->gameObject()->name, "Level0002");
}

TEST_F(GameSceneTest, NoDrawingWhileTheGameForbidsIt) {
  Frames(3);
  auto* c = GameController::instance;
  ASSERT_TRUE(c && c->currentLevel);
  c->gameWindow->SetEnabled(false);  // nobody opens the pencil
  GameController::canDraw = false;
  // A flat stroke across the middle like the one that wins the level in the first scene test, so
  // the drawing flag is what keeps this level incomplete.
  Stroke({-280, 0}, {280, 0});
  EXPECT_FALSE(c->currentLevel->complete);
}

}  // namespace
}  // namespace df
