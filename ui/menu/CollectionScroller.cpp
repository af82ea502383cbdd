/*
 * Turns the play order and the player's completion records into owned row data and serves it to
 * the recycling list. LoadData connects the list first, rebuilds the rows and then asks for a
 * reload; the list takes count, height and filled cells through the data-source methods.
 */
#include "ui/menu/CollectionScroller.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"
#include "ui/menu/LevelGroupItem.h"

namespace df {

DF_REGISTER_COMPONENT(CollectionScroller);

void CollectionScroller::LoadData() {
  if (scroller) {
    scroller->Initialize();
    scroller->SetDataSource(this);
  }
  // Cells receive raw pointers into these rows, so pointers given out before this LoadData are
  // dead from here on.
  _data.clear();
  auto* table = UserDBManager::userCompleteLevel;
  auto rows = BuildLevelRows(GameController::Settings().levelOrders, [table](int32_t asset) {
    LevelRecordFacts r;
    // Without a table or a record the facts keep found = false, and the level is listed as not
    // completed.
    auto* rec = table ? table->GetRecordById<UserCompleteLevelRecord>(asset) : nullptr;
    if (rec) {
      r.found = true;
      r.time = rec->time;
      r.error = rec->error.value_or("");
    }
    return r;
  });
  for (auto& row : rows) _data.push_back(std::make_unique<LevelGroupCollectionData>(std::move(row)));
  if (scroller) scroller->ReloadData(0);
}

int CollectionScroller::GetNumberOfCells(ListView&) { return static_cast<int>(_data.size()); }

float CollectionScroller::GetCellViewSize(ListView&, int) { return static_cast<float>(levelSize); }

ListCellView* CollectionScroller::GetCellView(ListView& list, int dataIndex, int) {
  ListCellView* view = list.GetCellView(LevelGroupItemTemplate);
  if (!view) return nullptr;
  if (auto* row = dynamic_cast<LevelGroupItem*>(view)) {
    row->gameObject()->name = "[Level] " + std::to_string(dataIndex);
    // An index outside the data skips SetData, so a recycled row keeps whatever it showed before.
    if (dataIndex >= 0 && dataIndex < static_cast<int>(_data.size())) row->SetData(_data[static_cast<size_t>(dataIndex)].get());
  }
  view->gameObject()->SetActive(true);
  return view;
}

}  // namespace df
