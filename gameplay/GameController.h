#pragma once
// The level flow: turns a level number into a level asset, creates the level under the game
// window, tracks the game state, the level timer and the per-level counters, chooses the next
// level (in order, then random replay once every level is done), preloads the next level's
// asset and raises the events the game window, the IQ bar, the menu and analytics follow.
//
// Two numbers name a level: the level number n (1-based position in the play order, what the
// player sees) and the level asset number, levelOrders[n - 1], or L + 1 past the end of the
// order (L its length). Assets, analytics and the completed-level table use the asset number.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "gameplay/GameFlowBackend.h"

namespace df {

class BaseLevel;
class GameSettings;
class GestureRecognizer;
class Prefab;

enum class GameStates { BeforeGame = 0, InGame = 1, AfterGame = 2 };

template <>
struct EnumNames<GameStates> {
  static constexpr const char* const names[] = {"BeforeGame", "InGame", "AfterGame"};
  static constexpr int count = 3;
};

class GameController : public Component {
 public:
  /// The running controller: set when it is created, cleared when it is destroyed.
  static GameController* instance;

  /// The fallback level shown when a level is missing.
  static constexpr const char* FALLBACK_LEVEL_NAME = "Level0000";
  static constexpr const char* LEVELS_PATH = "Levels/";

  GameStates gameState = GameStates::BeforeGame;
  /// The scene's gesture recognizer, shared by all levels (null: the detectors' shared one).
  Ref<GestureRecognizer> recognizer;

  Event<> onLevelClear;
  Event<> onLevelComplete;
  Event<> onLevelBeginLoad;
  Event<> onLevelLoaded;
  Event<> onError;
  Event<> onLevelLoadError;
  Event<bool> onSetTopPanelActive;

  /// The game window; levels are created under its level container (GameScreen).
  Ref<Component> gameWindow;
  /// The root component of the level on screen.
  Ref<BaseLevel> currentLevel;

  /// Seconds spent in the current level while InGame.
  float gameTime = 0;
  int32_t errorCount = 0;
  /// "new_game", "repeat_game" or "replay_game", set at each successful load.
  std::string startType;
  int32_t hintUsed = 0;

  /// Whether the pencil may draw (written by the game window).
  static bool canDraw;
  /// World position of the current touch (written by the game window every frame).
  static Vec3 touchWorldPosition;
  /// A level number to open first instead of the stored one (a designer's `--level`): taken by
  /// the first LoadCurrentLevel, then back to 0, so the game goes on from there as usual.
  static int32_t startLevel;

  /// The level asset number of the current level number.
  int32_t LevelIndex() const;
  /// The current level number; 0 until the first level is chosen.
  int32_t CurrentLevelIndex() const { return _levelIndex; }
  /// The current level number is one of the first tutorialLevelCount: its hand shows the way.
  bool OnTutorialLevel() const;

  /// Creates level `number` on screen, or the fallback level when it is missing.
  void LoadLevel(int32_t number);
  /// Loads the current level number, or the stored last loaded level when there is none yet.
  void LoadCurrentLevel();
  /// Chooses the next level number without loading it.
  void NextLevel();
  /// The level number NextLevel would choose while some level of the order is not done yet;
  /// 0 once every level is done (the next one is then drawn at random).
  int32_t NextLevelInOrder() const;
  /// The current level is won: preload the next one, stop the timer, record the win.
  void LevelComplete();
  /// Preloads level `number`'s asset into the next-level slot (a multi-frame routine).
  Routine LoadNextLevelWithDelay(int32_t number);
  /// The analytics report of the current level with this outcome; the rest (mistakes, names,
  /// start type, hints) comes from the controller.
  LevelFinishReport FinishReport(int32_t progress, int32_t time, const std::string& result) const;
  /// Counts a mistake and raises onError.
  void Error();
  void SetTopPanelActive(bool value);

  /// Asset name of a level number: "Level{0:0000}" of its asset number.
  static std::string LevelAssetName(int32_t levelNumber);
  /// Asset number of a level number under the current play order.
  static int32_t LevelAssetNumber(int32_t levelNumber);
  /// Length of the play order.
  static int32_t LevelCount();
  /// The settings in force (an empty default set, logged, when the asset is missing).
  static const GameSettings& Settings();

  /// Level numbers loaded successfully since the controller was created (random replay).
  const std::vector<int32_t>& LoadedLevelIndexes() const { return _levelLoadedIndexes; }
  /// The fallback level is on screen (the chosen one was missing); its win is not recorded.
  bool OnFallbackLevel() const { return _onFallback; }
  /// The preloaded next level, if any.
  const std::shared_ptr<const Prefab>& PreloadedNextLevel() const { return _nextLevel; }

  static void Describe(Fields<GameController>& f);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static Routine Preload(Ref<GameController> self, int32_t number);
  void SetStartType();
  void DrawReplayLevel();
  GameObject* CreateLevel(const Prefab& prefab);

  int32_t _levelIndex = 0;
  bool _onFallback = false;
  std::vector<int32_t> _levelLoadedIndexes;
  std::shared_ptr<const Prefab> _nextLevel;
};

}  // namespace df
