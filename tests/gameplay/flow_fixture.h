#pragma once
// A game scene in miniature: a controller, a game window with its level container, a shared
// recognizer, level assets in a temporary folder and a backend that records what the level flow
// stores and reports, so the flow runs frame by frame without a user.db.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/gesture/GestureRecognizer.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameSettings.h"
#include "support/EngineFixture.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"

namespace df::test {

struct RecordingBackend : GameFlowBackend {
  struct Start {
    std::string diff, levelName;
    int32_t levelNumber = 0;
    std::string startType;
  };
  bool ready = true;
  int32_t lastLoadedLevel = 1;
  int saves = 0;
  int32_t levelCompleteCount = 0;
  bool randomLevel = false;
  bool music = false;
  bool sound = true;
  bool vibration = true;
  std::map<int32_t, float> completed;  // asset number -> time
  std::vector<Start> starts;
  std::vector<LevelFinishReport> finishes;

  bool PlayerReady() override { return ready; }
  int32_t LastLoadedLevel() override { return lastLoadedLevel; }
  void SetLastLoadedLevel(int32_t level, bool save) override {
    lastLoadedLevel = level;
    saves += save ? 1 : 0;
  }
  int32_t LevelCompleteCount() override { return levelCompleteCount; }
  bool RandomLevel() override { return randomLevel; }
  void SetRandomLevel(bool v) override { randomLevel = v; }
  bool IsMusic() override { return music; }
  bool IsSound() override { return sound; }
  bool IsVibration() override { return vibration; }
  bool HasCompleteLevel(int32_t n) override { return completed.count(n) > 0; }
  void SetCompleteLevel(int32_t n, float time, const std::string&) override {
    // As the completed-level table does: a win at or beyond the count advances it.
    if (GameSettings::Instance()->GetIndexByLevelNumber(n) >= levelCompleteCount) ++levelCompleteCount;
    completed[n] = time;
  }
  void LevelStart(const std::string& diff, const std::string& name, int32_t number, const std::string& type) override {
    starts.push_back({diff, name, number, type});
  }
  void LevelFinish(const LevelFinishReport& r) override { finishes.push_back(r); }
};

class FlowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("df_flow_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "Levels");
    Assets::SetRoot(dir);
    Assets::ClearCache();
    Prefs::Close();
    for (int n : {0, 2, 5, 9}) WriteLevel(n);

    settings = std::make_shared<GameSettings>();
    settings->levelOrders = {5, 2, 9};
    settings->tutorialLevelCount = 0;
    GameSettings::SetInstance(settings);

    auto b = std::make_unique<RecordingBackend>();
    backend = b.get();
    GameFlowBackend::Install(std::move(b));
    WindowManager::ResetState();

    recognizerObject = GameObject::Create("Recognizer");
    recognizer = recognizerObject->AddComponent<GestureRecognizer>();
    windowObject = GameObject::Create("GameWindow");
    window = windowObject->AddComponent<GameWindow>();
    window->SetEnabled(false);  // its start routine would load a level on the first frame
    container = GameObject::Create("LevelContainer", windowObject);
    window->levelContainer.Reset(container);
    controller = GameObject::Create("GameController")->AddComponent<GameController>();
    controller->gameWindow.Reset(window);
    controller->recognizer.Reset(recognizer);
  }
  void TearDown() override {
    EngineTest::TearDown();
    WindowManager::ResetState();
    GameController::startLevel = 0;
    GameFlowBackend::Install(nullptr);
    GameSettings::ResetInstance();
    Prefs::Close();
    Assets::ClearCache();
    std::filesystem::remove_all(dir);
  }

  /// A level asset with only its root component, or the JSON given.
  void WriteLevel(int assetNumber, const std::string& json = {}) {
    char name[32];
    std::snprintf(name, sizeof name, "Level%04d", assetNumber);
    std::ofstream(dir / "Levels" / (std::string(name) + ".json"))
        << (json.empty() ? R"({"name": ")" + std::string(name) + R"(", "components": [{"type": "BaseLevel"}]})" : json);
    Assets::ClearCache();
  }
  /// The name of the level object under the container ("" when there is none).
  std::string LevelOnScreen() const {
    for (auto& c : container->children())
      if (!c->IsDestroyPending()) return c->name;
    return "";
  }

  std::filesystem::path dir;
  std::shared_ptr<GameSettings> settings;
  RecordingBackend* backend = nullptr;
  GameObject* recognizerObject = nullptr;
  GestureRecognizer* recognizer = nullptr;
  GameObject* windowObject = nullptr;
  GameWindow* window = nullptr;
  GameObject* container = nullptr;
  GameController* controller = nullptr;
};

}  // namespace df::test
