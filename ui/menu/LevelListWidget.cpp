#include "ui/menu/LevelListWidget.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/listview/ListView.h"
#include "gameplay/GameController.h"
#include "ui/game/GameWindow.h"
#include "ui/menu/LevelCollectionData.h"

namespace df {

DF_REGISTER_COMPONENT(LevelListWidget);

void LevelListWidget::OnEnable() {
  // Rebuilt on every opening: "LevelCounts" moves with the next-level button, after the last
  // reload (a win), and a stale list would show the next level as locked.
  for (auto* data : gameObject()->GetComponentsInChildren<ILevelListData>(true)) data->LoadData();
  if (!listView || !GameController::instance) return;
  const int32_t row = JumpRow(GameController::instance->CurrentLevelIndex(), GameController::LevelCount());
  listView->JumpToDataIndex(row, 0, 0, true, 0, {});
}

}  // namespace df
