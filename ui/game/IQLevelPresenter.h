#pragma once
// The rank rule and the rank list's items. The rank is never stored: it is worked out from the
// completed-level table at every question.
#include <string>
#include <vector>

#include "engine/assets/Fields.h"
#include "ui/game/AbstractScrollable.h"
#include "gameplay/IQLevelSettings.h"

namespace df {

class IQLevelPresenter : public AbstractScrollablePresenter {
 public:
  /// The rank held with `completed` levels in the completed-level table: the walk stops at the
  /// first rank whose requirement is not met (completed + 1 < requirement). 0 without ranks.
  static int RankFor(const std::vector<IQLevelData>& ranks, int completed);
  /// The player's rank (an index into LevelData(); 0, logged, when there are no ranks).
  int GetPlayerIQLevel() const;
  /// The ranks of the settings (empty, logged, when the settings are missing).
  const std::vector<IQLevelData>& LevelData() const;
  /// Key of the "levels to the next rank" format.
  std::string LevelsToNextIQLevel() const;
  /// Numbers the ranks, copies the shared keys into them and returns them in order.
  std::vector<AbstractScrollableItemData*> LoadData() override;
  /// Some rank's requirement equals the number of completed-level records.
  bool CheckIQLevelIncrease() const;

  /// Records in the completed-level table (0 without the table).
  static int CompletedRecords();

  static void Describe(Fields<IQLevelPresenter>&) {}
};

}  // namespace df
