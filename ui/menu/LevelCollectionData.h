#pragma once
// The level list's data and its rules, apart from any view: the rows of three buttons (the last
// one the "Coming soon!" button), what each button looks like and what a tap on it does.
//
// Level numbers n are 1..L along the play order; the list works in them, completion records and
// icons use the asset number levelOrders[n - 1].
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace df {

struct LevelCollectionData {
  /// Level number n (1-based); L + 1 for the "Coming soon!" button.
  int32_t levelNumber = 0;
  bool isComplete = false;
  /// Completion time, seconds; 0 without a record.
  float time = 0;
  /// Localisation key of the error mark; empty for none.
  std::string error;
};

/// Base of row data.
struct BaseCollectionData {
  virtual ~BaseCollectionData() = default;
};

/// One row: at most three buttons.
struct LevelGroupCollectionData : BaseCollectionData {
  static constexpr int PER_ROW = 3;
  std::vector<LevelCollectionData> levelCollectionDatas;
};

/// What the rules read from the player's records.
struct LevelListFacts {
  /// L: levels in the play order.
  int32_t levelCount = 0;
  /// C: completed levels.
  int32_t completeCount = 0;
  /// The level number last loaded.
  int32_t lastLoaded = 0;
  /// K: the preference "LevelCounts", how far the next-level button has reached.
  int32_t reached = 1;

  /// How far the lock rule opens: K, but never short of the level last loaded, so the level the
  /// player stands on is never padlocked when prefs.json lags behind user.db (lost, or a win
  /// stored in user.db just before the game was killed).
  int32_t Reach() const { return reached > lastLoaded ? reached : lastLoaded; }
};

/// The completion record of a level asset number, if there is one.
struct LevelRecordFacts {
  bool found = false;
  float time = 0;
  std::string error;
};

/// Rows for the play order; `recordOf(assetNumber)` reads the completed-level table.
std::vector<LevelGroupCollectionData> BuildLevelRows(const std::vector<int32_t>& levelOrders,
                                                    const std::function<LevelRecordFacts(int32_t)>& recordOf);

/// Which parts of a level button show.
struct LevelButtonLook {
  bool comingSoon = false;
  bool numberShown = false;
  bool iconShown = false;
  bool timerShown = false;
  bool completeMark = false;
  bool open = false;
  bool locked = false;
  bool current = false;
  bool errorShown = false;
  /// Passed by a skip: within the completed count, yet without a completion record.
  bool skipped = false;
  bool operator==(const LevelButtonLook&) const = default;
};

LevelButtonLook LookOf(const LevelCollectionData& d, const LevelListFacts& f);

enum class LevelTap { Silent, Load, Refuse };
/// A tap on button `levelNumber`: nothing at all beyond "LevelCounts", load a reached level (or
/// the "Coming soon!" button once every level is done), else the error sound.
LevelTap TapRule(int32_t levelNumber, const LevelListFacts& f);

/// The row the list opens on for the current level number.
int32_t JumpRow(int32_t currentLevel, int32_t levelCount);

}  // namespace df
