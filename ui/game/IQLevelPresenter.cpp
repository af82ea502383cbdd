/*
 * Works out the player's rank by walking the settings' ordered rank list against the number of
 * completed-level records, and prepares the same list for display. Missing settings or a missing
 * table give empty results or zero instead of a failure.
 */
#include "ui/game/IQLevelPresenter.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"

namespace df {

DF_REGISTER_COMPONENT(IQLevelPresenter);

namespace {
IQLevelSettings* Settings() {
  IQLevelSettings* s = IQLevelSettings::Instance();
  if (!s) Log::Error("IQLevelPresenter: no Settings/IQLevelSettings; there are no ranks");
  return s;
}
}  // namespace

int IQLevelPresenter::CompletedRecords() {
  return UserDBManager::userCompleteLevel ? UserDBManager::userCompleteLevel->Count() : 0;
}

// The walk ends at the first unmet requirement, so the list must rise in requirement; entry 0's
// own requirement is not read. With requirements 1, 5, 10, completed 3 gives 5 > 4 and rank 0,
// while completed 4 passes 5, stops at 10 and gives rank 1.
int IQLevelPresenter::RankFor(const std::vector<IQLevelData>& ranks, int completed) {
  const int n = static_cast<int>(ranks.size());
  if (n == 0) return 0;
  for (int k = 1; k < n; ++k)
    if (ranks[static_cast<size_t>(k)].requirementLevelNumber > completed + 1) return k - 1;
  return n - 1;
}

const std::vector<IQLevelData>& IQLevelPresenter::LevelData() const {
  // Static, so the returned reference stays valid when there are no settings.
  static const std::vector<IQLevelData> none;
  IQLevelSettings* s = Settings();
  return s ? s->data : none;
}

int IQLevelPresenter::GetPlayerIQLevel() const {
  const auto& ranks = LevelData();
  if (ranks.empty()) Log::Error("IQLevelPresenter: the rank list is empty; everyone holds rank 0");
  return RankFor(ranks, CompletedRecords());
}

std::string IQLevelPresenter::LevelsToNextIQLevel() const {
  IQLevelSettings* s = Settings();
  return s ? s->levelsToNextIQLevelText : std::string();
}

std::vector<AbstractScrollableItemData*> IQLevelPresenter::LoadData() {
  std::vector<AbstractScrollableItemData*> items;
  IQLevelSettings* s = Settings();
  if (!s) return items;
  for (size_t i = 0; i < s->data.size(); ++i) {
    // By reference: the items handed out point into the settings' own vector and hold only while
    // it is not resized.
    IQLevelData& r = s->data[i];
    r.levelIdx = static_cast<int32_t>(i);
    r.levelNumberText = s->levelNumberText;
    r.levelDescription = s->levelDescriptionText;
    r.levelRequirement = s->levelRequirementText;
    items.push_back(&r);
  }
  return items;
}

bool IQLevelPresenter::CheckIQLevelIncrease() const {
  const int c = CompletedRecords();
  for (const auto& r : LevelData())
    if (r.requirementLevelNumber == c) return true;
  return false;
}

}  // namespace df
