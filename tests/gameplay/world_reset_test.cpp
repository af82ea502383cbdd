/*
 * Proves that a single World::Reset brings process-wide state back to what a fresh process has. A
 * table gives each piece of state one function that dirties it and one that tells whether it reads
 * clean; the main test runs the whole first column, resets once, then checks in table order. That
 * order matters, because one of the checks has to run an engine frame itself. A second test looks
 * at the list of parts the reset works through: a settings asset joins it once, and the engine
 * comes first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/input/Input.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/IQLevelSettings.h"
#include "localisation/LocaleService.h"
#include "services/AnalyticsService.h"
#include "services/AnalyticsSettings.h"
#include "support/EngineFixture.h"
#include "ui/game/WindowManager.h"

namespace df {
namespace {

// Does nothing by itself; it gives the table a component to count, to run a routine on and to name
// as host.
struct Idle : Component {};

// Never finishes, so its owner still has a live routine when the reset comes.
Routine Forever() {
  while (true) co_await NextFrame();
}

// Each piece of process-wide state: how a test or a run leaves it dirty, and how it reads clean.
struct Piece {
  // Printed when the piece is found dirty after the reset.
  const char* name;
  std::function<void()> dirty;
  // May change state while it looks, so a check that runs a frame has to come after the rows that
  // read the clock and the objects.
  std::function<bool()> clean;
};

const std::vector<Piece>& Pieces() {
  static const std::vector<Piece> pieces = {
      {"objects and routines",
       [] { GameObject::Create("left over")->AddComponent<Idle>()->StartRoutine(Forever()); },
       [] { return Engine::ComponentCount() == 0 && Engine::ActiveScene().roots().empty(); }},
      {"time", [] { Engine::Frame(1.f / 60.f); }, [] { return Time::frameCount == 0 && Time::time == 0; }},
      {"long-lived host",
       [] { Engine::SetLongLivedHost(GameObject::Create("host")->AddComponent<Idle>()); },
       [] { return Engine::LongLivedHost(nullptr) == nullptr; }},
      {"scene registrations", [] { SceneManager::Register(7, "Seven", [](Scene&) {}); },
       [] {
         // Whether a registration exists is seen only by trying to use it: after the load and one
         // frame, scene 7 is active if it survived. That frame also advances the clock, which is
         // why the time row stands earlier in the table.
         SceneManager::LoadScene(7);  // logs an error when the registration is gone
         Engine::Frame(1.f / 60.f);
         return SceneManager::ActiveSceneIndex() != 7;
       }},
      {"preferences", [] { Prefs::SetInt("LevelCounts", 9); }, [] { return !Prefs::HasKey("LevelCounts"); }},
      {"input listeners", [] { Input::onBack.Add([] {}); }, [] { return Input::onBack.Empty(); }},
      {"pencil listeners", [] { GestureLineDrawer::OnPencilState.Add([](bool) {}); },
       [] { return GestureLineDrawer::OnPencilState.Empty(); }},
      {"drawing rule", [] { DrawDetector::SetCanDraw([] { return false; }); }, [] { return DrawDetector::CanDraw(); }},
      {"game settings", [] { GameSettings::SetInstance(std::make_shared<GameSettings>()); },
       [] { return GameSettings::Instance() == nullptr; }},
      {"IQ settings", [] { IQLevelSettings::SetInstance(std::make_shared<IQLevelSettings>()); },
       [] { return IQLevelSettings::Instance() == nullptr; }},
      {"analytics settings", [] { AnalyticsSettings::SetInstance(std::make_shared<AnalyticsSettings>()); },
       [] { return AnalyticsSettings::Instance() == nullptr; }},
      {"controller statics",
       [] {
         // Both values differ from what the check expects, so a reset that forgets either one is
         // caught.
         GameController::canDraw = true;
         GameController::startLevel = 4;
       },
       [] { return !GameController::canDraw && GameController::startLevel == 0; }},
      {"window manager", [] { WindowManager::Init(GameObject::Create("wm")->AddComponent<WindowManager>()); },
       [] { return WindowManager::instance == nullptr && WindowManager::OpenedWindows().empty(); }},
      {"locale service", [] { LocaleService::Instance(); }, [] { return LocaleService::ExistingInstance() == nullptr; }},
  };
  return pieces;
}

class WorldReset : public test::EngineTest {
 protected:
  void SetUp() override {
    test::EngineTest::SetUp();
    // Settings read from an empty folder stay missing, so "clean" reads as null.
    Assets::SetRoot(::testing::TempDir());
  }
};

TEST_F(WorldReset, OneCallLeavesEveryPieceAsAFreshProcessHasIt) {
  // Everything is dirtied before the one reset, so the pieces are also cleared in each other's
  // presence and not just one at a time.
  for (const auto& p : Pieces()) p.dirty();
  World::Reset();
  for (const auto& p : Pieces()) EXPECT_TRUE(p.clean()) << p.name << " survived the reset";
}

TEST_F(WorldReset, SettingsAssetsJoinOnceWhenFirstReached) {
  GameSettings::Instance();
  // The asset is reached a second time here, by way of the setter, and still may appear only once
  // in the list.
  GameSettings::SetInstance(nullptr);
  const auto parts = World::Parts();
  EXPECT_EQ(std::count(parts.begin(), parts.end(), GameSettings::SETTINGS_ASSET_PATH), 1);
  // Stops the test on an empty list, where front() would be undefined.
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.front(), "Engine") << "objects go first, while every service they may call is still there";
}

}  // namespace
}  // namespace df
