/*
 * Holds the level list's rules as plain functions of their arguments. BuildLevelRows groups the
 * play order into rows, LookOf and TapRule judge one button from the same facts, and JumpRow picks
 * the opening row.
 */
#include "ui/menu/LevelCollectionData.h"

#include <algorithm>

namespace df {

std::vector<LevelGroupCollectionData> BuildLevelRows(const std::vector<int32_t>& levelOrders,
                                                    const std::function<LevelRecordFacts(int32_t)>& recordOf) {
  std::vector<LevelGroupCollectionData> rows;
  LevelGroupCollectionData row;
  const auto count = static_cast<int32_t>(levelOrders.size());
  // The loop runs one step past the last level to add the button numbered L + 1. Seven levels give
  // eight buttons in rows of 3, 3 and 2; an empty order gives one row with that button alone.
  for (int32_t i = 0; i <= count; ++i) {
    if (static_cast<int>(row.levelCollectionDatas.size()) == LevelGroupCollectionData::PER_ROW) {
      rows.push_back(std::move(row));
      row = {};
    }
    LevelCollectionData d;
    d.levelNumber = i + 1;
    if (i < count && recordOf) {
      LevelRecordFacts r = recordOf(levelOrders[static_cast<size_t>(i)]);
      if (r.found) {
        d.time = r.time;
        d.error = r.error;
        // A record with zero time and no error does not count as complete.
        d.isComplete = r.time > 0 || !r.error.empty();
      }
    }
    row.levelCollectionDatas.push_back(std::move(d));
  }
  if (!row.levelCollectionDatas.empty()) rows.push_back(std::move(row));
  return rows;
}

LevelButtonLook LookOf(const LevelCollectionData& d, const LevelListFacts& f) {
  LevelButtonLook look;
  const int32_t n = d.levelNumber;
  if (n > f.levelCount) {
    look.comingSoon = true;
    look.numberShown = true;
    look.open = f.completeCount >= f.levelCount;
    look.locked = f.completeCount < f.levelCount;
    return look;
  }
  // With four levels completed, levels 1 to 5 are reachable.
  const bool reachable = n <= f.completeCount + 1;
  const bool done = reachable && d.isComplete;
  look.timerShown = d.isComplete && reachable;
  look.iconShown = done;
  look.numberShown = !done;
  look.completeMark = done;
  look.open = reachable && !done;
  look.current = reachable && f.lastLoaded == n;
  // Locked follows Reach(), not reachable. With C = 4 and a reach of 7, level 6 is neither open
  // nor locked, and level 8 is locked.
  look.locked = n > f.Reach();
  look.errorShown = !d.error.empty();
  look.skipped = n <= f.completeCount && !d.isComplete;
  return look;
}

// The reach test comes first. With L = 20, C = 4 and a reach of 7, a tap on 8 is silent, on 6
// refused and on 5 loads.
LevelTap TapRule(int32_t n, const LevelListFacts& f) {
  if (n > f.Reach()) return LevelTap::Silent;
  if (n >= 1 && n <= f.completeCount + 1 && n <= f.levelCount) return LevelTap::Load;
  if (f.completeCount >= f.levelCount && n > f.levelCount) return LevelTap::Load;
  return LevelTap::Refuse;
}

// With 20 levels, level 5 opens on row 1, and level 19 is capped to 13 and opens on row 4. Short
// lists go negative and are raised to row 0.
int32_t JumpRow(int32_t currentLevel, int32_t levelCount) {
  return std::max((std::min(currentLevel, levelCount - 7) - 1) / 3, 0);
}

}  // namespace df
