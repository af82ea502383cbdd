#pragma once
// One cell of the rank list: number, name, description and requirement of a rank with its
// picture, drawn reached or still ahead from the player's completed-level count.
#include <cstdint>

#include "engine/assets/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/core/Object.h"
#include "ui/game/AbstractScrollable.h"

namespace df {

class GameObject;

class IQLevelCollectionItem : public AbstractScrollableItem {
 public:
  Ref<Text> levelNumberText;
  Ref<Text> levelNameText;
  Ref<Text> levelDescription;
  Ref<Text> levelRequirement;
  Ref<Image> activeIcon;
  Ref<Image> inactiveIcon;
  Ref<GameObject> activeObject;
  Ref<GameObject> inactiveObject;
  Ref<GameObject> itemButton;

  void SetData(AbstractScrollableItemData* data) override;
  int32_t Level() const { return _level; }
  /// Shows the reached or the ahead look for the player's levelCompleteCount.
  void UpdateLook();

  void OnEnable() override;

  static void Describe(Fields<IQLevelCollectionItem>& f) {
    f("levelNumberText", &IQLevelCollectionItem::levelNumberText)("levelNameText", &IQLevelCollectionItem::levelNameText)(
        "levelDescription", &IQLevelCollectionItem::levelDescription)(
        "levelRequirement", &IQLevelCollectionItem::levelRequirement)("activeIcon", &IQLevelCollectionItem::activeIcon)(
        "inactiveIcon", &IQLevelCollectionItem::inactiveIcon)("activeObject", &IQLevelCollectionItem::activeObject)(
        "inactiveObject", &IQLevelCollectionItem::inactiveObject)("itemButton", &IQLevelCollectionItem::itemButton);
  }

 private:
  int32_t _level = 0;
  int32_t _requirementLevel = 0;
};

}  // namespace df
