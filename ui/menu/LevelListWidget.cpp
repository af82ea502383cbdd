#include "ui/menu/LevelListWidget.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/listview/ListView.h"
#include "gameplay/GameController.h"
#include "ui/menu/LevelCollectionData.h"

namespace df {

DF_REGISTER_COMPONENT(LevelListWidget);

void LevelListWidget::OnEnable() {
  if (!listView || !GameController::instance) return;
  const int32_t row = JumpRow(GameController::instance->CurrentLevelIndex(), GameController::LevelCount());
  listView->JumpToDataIndex(row, 0, 0, true, 0, {});
}

}  // namespace df
