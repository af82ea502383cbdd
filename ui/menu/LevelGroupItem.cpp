/*
 * Builds the row's buttons on the first SetData call and afterwards only refills them: entry k of
 * the row data goes to child k, and children past the last entry are hidden and cleared.
 */
#include "ui/menu/LevelGroupItem.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "ui/menu/LevelCollectionItem.h"

namespace df {

DF_REGISTER_COMPONENT(LevelGroupItem);

void LevelGroupItem::SetData(const BaseCollectionData* data) {
  GameObject* self = gameObject();
  if (self->ChildCount() == 0) {
    for (int k = 0; k < LevelGroupCollectionData::PER_ROW; ++k) {
      GameObject* button = levelCollectionItemTemplate.Instantiate(self);
      if (!button) {
        Log::Error("LevelGroupItem: no level button template");
        return;
      }
      // Centres the row on its middle button: with spacing 320, k = 0, 1, 2 gives x = -320, 0,
      // 320.
      button->localPosition = {buttonSpacing * static_cast<float>(k - 1), 0, 0};
      button->SetActive(true);
    }
  }
  const auto* row = dynamic_cast<const LevelGroupCollectionData*>(data);
  const size_t entries = row ? row->levelCollectionDatas.size() : 0;
  for (size_t k = 0; k < self->ChildCount(); ++k) {
    GameObject* child = self->Child(k);
    auto* item = child->GetComponent<LevelCollectionItem>();
    if (k < entries) {
      child->SetActive(true);
      if (item) item->SetData(&row->levelCollectionDatas[k]);
    } else {
      child->SetActive(false);
      if (item) item->SetData(nullptr);
    }
  }
}

}  // namespace df
