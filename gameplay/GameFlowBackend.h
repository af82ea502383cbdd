#pragma once
// What the level flow reads and writes outside gameplay: the player's record, the
// completed-level table and the analytics level events. The game uses the database and the
// analytics service; tests install a recording backend so the flow can be driven frame by frame
// without a user.db.
#include <cstdint>
#include <memory>
#include <string>

namespace df {

/// One LevelFinish report, as analytics receives it.
struct LevelFinishReport {
  std::string diff;
  int32_t progress = 0;
  int32_t time = 0;
  std::string result;
  int32_t mistakes = 0;
  std::string levelName;
  int32_t levelNumber = 0;
  std::string startType;
  int32_t hint = 0;
};

class GameFlowBackend {
 public:
  virtual ~GameFlowBackend() = default;

  /// The installed backend (the database-backed one unless a test installed another).
  static GameFlowBackend& Current();
  /// Replaces the backend; null restores the database-backed one.
  static void Install(std::unique_ptr<GameFlowBackend> backend);

  /// The player database is open and its tables are loaded.
  virtual bool PlayerReady() = 0;

  // The player record (UserTable.Current).
  virtual int32_t LastLoadedLevel() = 0;
  /// Sets lastLoadedLevel; with `save` the player record is written at once.
  virtual void SetLastLoadedLevel(int32_t level, bool save) = 0;
  virtual int32_t LevelCompleteCount() = 0;
  virtual bool RandomLevel() = 0;
  /// Changed in memory only; stored with the next save of the player record.
  virtual void SetRandomLevel(bool value) = 0;
  virtual bool IsMusic() = 0;
  virtual bool IsSound() = 0;
  virtual bool IsVibration() = 0;

  // The completed-level table, keyed by level asset number.
  virtual bool HasCompleteLevel(int32_t levelAssetNumber) = 0;
  virtual void SetCompleteLevel(int32_t levelAssetNumber, float time, const std::string& error) = 0;

  // Analytics.
  virtual void LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                          const std::string& startType) = 0;
  virtual void LevelFinish(const LevelFinishReport& report) = 0;
};

}  // namespace df
