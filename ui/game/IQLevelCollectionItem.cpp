/*
 * Fills a rank cell from its data and switches it between the reached and the ahead look. SetData
 * stores the rank's requirement, and UpdateLook compares the player's completed count with it.
 * OnEnable repeats the comparison, because the count may have changed while the cell was inactive.
 */
#include "ui/game/IQLevelCollectionItem.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleService.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "gameplay/IQLevelSettings.h"
#include "ui/game/Shown.h"

namespace df {

DF_REGISTER_COMPONENT(IQLevelCollectionItem);

void IQLevelCollectionItem::SetData(AbstractScrollableItemData* data) {
  auto* rank = dynamic_cast<IQLevelData*>(data);
  // Null or data of another type leaves the cell as it was.
  if (!rank) return;
  _level = rank->levelIdx;
  _requirementLevel = rank->requirementLevelNumber;
  const auto& locale = LocaleService::Instance();
  // Rank indexes start at 0 but are shown from 1.
  if (levelNumberText) levelNumberText->text = Format(locale.GetString(rank->levelNumberText), rank->levelIdx + 1);
  if (levelNameText) levelNameText->text = locale.GetString(rank->levelName);
  if (levelDescription) levelDescription->text = Format(locale.GetString(rank->levelDescription), rank->requirementLevelNumber);
  if (levelRequirement) levelRequirement->text = Format(locale.GetString(rank->levelRequirement), rank->requirementLevelNumber);
  if (activeIcon) activeIcon->sprite = rank->levelSprite;
  if (inactiveIcon) inactiveIcon->sprite = rank->levelSprite;
  // A recycled cell is already active: its look follows the new rank now.
  UpdateLook();
}

void IQLevelCollectionItem::UpdateLook() {
  int32_t completed = 0;
  if (auto* user = UserDBManager::user)
    if (UserRecord* r = user->Current()) completed = r->levelCompleteCount.GetValue();
  // The requirement is met one level early: 10 is reached with 9 completed (9 + 1 >= 10), but not
  // with 8. Without a user record the count is 0.
  const bool reached = completed + 1 >= _requirementLevel;
  SetShown(activeObject.Get(), reached);
  SetShown(inactiveObject.Get(), !reached);
}

void IQLevelCollectionItem::OnEnable() { UpdateLook(); }

}  // namespace df
