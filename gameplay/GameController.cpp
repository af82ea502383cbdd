#include "gameplay/GameController.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureRecognizer.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameScreen.h"
#include "gameplay/GameSettings.h"
#include "services/AnalyticsService.h"
#include "engine/core/World.h"

namespace df {

GameController* GameController::instance = nullptr;
bool GameController::canDraw = false;
int32_t GameController::startLevel = 0;
Vec3 GameController::touchWorldPosition{};

DF_REGISTER_COMPONENT(GameController);

namespace {
// Analytics sits below gameplay; it finds the level-loaded event through this source.
const bool levelLoadedHandedToAnalytics = [] {
  AnalyticsService::SetGameLevelLoadedSource(
      [] { return GameController::instance ? &GameController::instance->onLevelLoaded : nullptr; });
  return true;
}();
}  // namespace

void GameController::Describe(Fields<GameController>& f) {
  f("recognizer", &GameController::recognizer)("gameWindow", &GameController::gameWindow);
}

void GameController::Awake() {
  instance = this;
  // The pencil rule of the game window decides whether a stroke may start.
  DrawDetector::SetCanDraw([] { return GameController::canDraw; });
}

void GameController::OnDestroy() {
  // When another controller has taken over the instance, neither its pointer nor its draw rule may
  // be cleared from here.
  if (instance != this) return;
  instance = nullptr;
  DrawDetector::SetCanDraw(nullptr);
}

void GameController::Update() {
  // A stopwatch needs no frame of its own: the frame after an idle wait lasts as long as it did.
  if (gameState == GameStates::InGame) gameTime += Time::deltaTime.Peek();
}

const GameSettings& GameController::Settings() {
  if (auto* s = GameSettings::Instance()) return *s;
  // Static, because the caller receives a reference that must outlive this call.
  static const GameSettings empty;
  Log::Error("GameSettings missing: no levels in the play order");
  return empty;
}

bool GameController::OnTutorialLevel() const { return CurrentLevelIndex() <= Settings().tutorialLevelCount; }

int32_t GameController::LevelCount() { return static_cast<int32_t>(Settings().levelOrders.size()); }

int32_t GameController::LevelAssetNumber(int32_t levelNumber) {
  const auto& orders = Settings().levelOrders;
  const auto count = static_cast<int32_t>(orders.size());
  if (levelNumber > count) return count + 1;
  // Level numbers start at 1; below that there is no level, so the fallback's number names it.
  if (levelNumber < 1) return 0;
  // With orders {7, 3, 9}, number 2 reads index 1 and gives 3; number 4 has already returned 4.
  return orders[static_cast<size_t>(levelNumber - 1)];
}

std::string GameController::LevelAssetName(int32_t levelNumber) {
  return Format("Level{0:0000}", LevelAssetNumber(levelNumber));
}

int32_t GameController::LevelIndex() const { return LevelAssetNumber(_levelIndex); }

GameObject* GameController::CreateLevel(const Prefab& prefab) {
  GameObject* parent = gameWindow ? GameScreen::Current().LevelContainer(*gameWindow) : nullptr;
  if (!parent) Log::Error("GameController: no level container, the level is created at the scene root");
  GameObject* level = Instantiate(prefab, parent, false);
  currentLevel.Reset(level ? level->GetComponent<BaseLevel>() : nullptr);
  return level;
}

void GameController::LoadLevel(int32_t number) {
  if (number < 1) {
    // A corrupt or hand-edited record can hold 0 or less; the first level is the safe answer.
    Log::Error(Format("Level number {0} is not valid, loading level 1", number));
    number = 1;
  }
  // A hand-edited preference below 1 means nothing reached (and INT_MIN - 1 would overflow).
  const int32_t reached = std::max(Prefs::GetInt("LevelCounts", 1), 1);
  _levelIndex = number;

  if (gameWindow && !gameWindow->gameObject()->activeSelf()) GameScreen::Current().ShowGameWindow();

  hintUsed = 0;
  onLevelBeginLoad.Invoke();

  const std::string name = LevelAssetName(_levelIndex);
  Log::Info("Load level " + name);

  std::shared_ptr<const Prefab> asset;
  if (_levelIndex <= LevelCount()) {
    if (_nextLevel && _nextLevel->Path() == LEVELS_PATH + name) asset = _nextLevel;
    else asset = Assets::LoadPrefab(LEVELS_PATH + name);
    // As with the preload, only a level counts: an asset without a BaseLevel root could never
    // be won and would strand the player on it.
    if (asset && !asset->RootHasComponent("BaseLevel")) {
      Log::Error("Level asset " + name + " has no BaseLevel at its root");
      asset.reset();
    }
  }

  _onFallback = !asset;
  if (!asset) {
    Log::Error(Format("Level {0} not found", LevelIndex()));
    if (auto fallback = Assets::LoadPrefab(std::string(LEVELS_PATH) + FALLBACK_LEVEL_NAME)) CreateLevel(*fallback);
    else {
      Log::Error(std::string("The fallback level ") + FALLBACK_LEVEL_NAME + " is missing too");
      currentLevel.Reset();
    }
    onLevelLoadError.Invoke();
    return;
  }

  SetStartType();
  Log::Info("Start type " + startType);

  auto& backend = GameFlowBackend::Current();
  backend.LevelStart("normal", Format("level_{0}", LevelIndex()), _levelIndex, startType);

  CreateLevel(*asset);
  gameTime = 0;
  gameState = GameStates::InGame;

  // lastLoadedLevel never moves back when an earlier level is replayed. "LevelCounts" is one past
  // the highest level the next-level button reached, so that level is the floor; taking the
  // preference itself would point the progress (and the next start) at a level never played.
  const int32_t progress = std::max(backend.LastLoadedLevel(), reached - 1);
  if (number < progress) backend.SetLastLoadedLevel(progress, false);
  else backend.SetLastLoadedLevel(number, true);

  errorCount = 0;
  if (std::find(_levelLoadedIndexes.begin(), _levelLoadedIndexes.end(), _levelIndex) == _levelLoadedIndexes.end())
    _levelLoadedIndexes.push_back(_levelIndex);

  onLevelLoaded.Invoke();
}

void GameController::SetStartType() {
  auto& backend = GameFlowBackend::Current();
  // The completed-level table decides first. For levels absent from it, with 5 completions, number
  // 6 is a new game and number 4 a repeat.
  if (backend.HasCompleteLevel(LevelIndex())) startType = "replay_game";
  else if (_levelIndex > backend.LevelCompleteCount()) startType = "new_game";
  else startType = "repeat_game";
}

void GameController::LoadCurrentLevel() {
  if (_levelIndex <= 0 && startLevel > 0) {
    _levelIndex = startLevel;
    startLevel = 0;
  }
  if (_levelIndex <= 0) {
    auto& backend = GameFlowBackend::Current();
    _levelIndex = backend.LastLoadedLevel();
    // A replay after the last level stores one past the order; that start goes on where
    // the player is: in random replay once all is done, else at the first level not done.
    const int32_t count = LevelCount();
    if (_levelIndex > count && count > 0) {
      const int32_t done = backend.LevelCompleteCount();
      Log::Info(Format("Stored level {0} is past the play order of {1}", _levelIndex, count));
      if (done >= count) DrawReplayLevel();
      else _levelIndex = std::max(done, 0) + 1;
    }
  }
  LoadLevel(_levelIndex);
}

void GameController::NextLevel() {
  auto& backend = GameFlowBackend::Current();
  const int32_t done = backend.LevelCompleteCount();
  const int32_t count = LevelCount();
  if (done < count) {
    // Back from random replay (an update added levels): the first level not yet done.
    _levelIndex = NextLevelInOrder();
    backend.SetRandomLevel(false);
    return;
  }
  DrawReplayLevel();
}

int32_t GameController::NextLevelInOrder() const {
  auto& backend = GameFlowBackend::Current();
  const int32_t done = backend.LevelCompleteCount();
  if (done >= LevelCount()) return 0;
  return backend.RandomLevel() ? done + 1 : _levelIndex + 1;
}

void GameController::DrawReplayLevel() {
  auto& backend = GameFlowBackend::Current();
  const int32_t count = LevelCount();
  if (static_cast<int32_t>(_levelLoadedIndexes.size()) == count) _levelLoadedIndexes.clear();
  _levelIndex = Random::Range(0, count) + 1;
  // Step past levels already seen in this run. Bounded, so a list that somehow holds every
  // number cannot spin forever.
  for (int32_t tries = 0; tries < count && std::find(_levelLoadedIndexes.begin(), _levelLoadedIndexes.end(),
                                                     _levelIndex) != _levelLoadedIndexes.end();
       ++tries) {
    ++_levelIndex;
    if (_levelIndex > count) _levelIndex = 1;
  }
  backend.SetRandomLevel(true);
}

void GameController::LevelComplete() {
  Engine::LongLivedHost(this)->StartRoutine(LoadNextLevelWithDelay(_levelIndex + 1), "LoadNextLevelWithDelay");
  gameState = GameStates::AfterGame;
  // The fallback stands in for a level that is not there: a record for it would name an asset
  // that does not exist and count a level the player never played.
  if (_onFallback) Log::Info("The fallback level is won; no level is recorded");
  else GameFlowBackend::Current().SetCompleteLevel(LevelIndex(), gameTime, "");
  onLevelComplete.Invoke();
}

// Passes a Ref instead of using this inside the routine, since its host can be the window manager
// and may outlast the controller.
Routine GameController::LoadNextLevelWithDelay(int32_t number) { return Preload(Ref<GameController>(this), number); }

Routine GameController::Preload(Ref<GameController> self, int32_t number) {
  const std::string name = LevelAssetName(number);
  if (number > LevelCount()) co_return;
  auto load = Assets::LoadPrefabAsync(LEVELS_PATH + name);
  // A plain frame loop: a predicate holding the handle inside the awaited expression is
  // released twice by GCC 12 when the routine is stopped mid-wait.
  while (!load->isDone) co_await NextFrame();
  // A failed load leaves the slot as it was; an older prefab there does no harm, as LoadLevel
  // compares its path.
  if (!self || !load->asset) co_return;
  if (load->asset->RootHasComponent("BaseLevel")) self->_nextLevel = load->asset;
  else self->_nextLevel.reset();
}

LevelFinishReport GameController::FinishReport(int32_t progress, int32_t time, const std::string& result) const {
  LevelFinishReport r;
  r.diff = "normal";
  r.progress = progress;
  r.time = time;
  r.result = result;
  r.mistakes = errorCount;
  // The name uses the asset number, the number field the play position: with orders {7, 3, 9},
  // level 2 reports "level_3" and 2.
  r.levelName = Format("level_{0}", LevelIndex());
  r.levelNumber = CurrentLevelIndex();
  r.startType = startType;
  r.hint = hintUsed;
  return r;
}

void GameController::Error() {
  // Counted before the event, so handlers read the new total.
  ++errorCount;
  onError.Invoke();
}

void GameController::SetTopPanelActive(bool value) { onSetTopPanelActive.Invoke(value); }

DF_WORLD_PART(GameController, WorldStage::Game) {
  GameController::canDraw = false;
  GameController::touchWorldPosition = {};
  GameController::startLevel = 0;
}

}  // namespace df
