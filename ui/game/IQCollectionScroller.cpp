/*
 * Supplies a list view with cells for the items a presenter loads. LoadData registers the data
 * source and takes the items before it reloads the list, because the cell count and contents come
 * from _data.
 */
#include "ui/game/IQCollectionScroller.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace df {

DF_REGISTER_COMPONENT(IQCollectionScroller);

void IQCollectionScroller::LoadData() {
  if (scroller) {
    scroller->Initialize();
    scroller->SetDataSource(this);
  }
  // The list holds plain pointers and never deletes them; they must stay valid while cells can
  // still be requested.
  _data = presenter ? presenter->LoadData() : std::vector<AbstractScrollableItemData*>{};
  if (scroller) scroller->ReloadData(0);
}

int IQCollectionScroller::GetNumberOfCells(ListView&) { return static_cast<int>(_data.size()); }

float IQCollectionScroller::GetCellViewSize(ListView&, int) { return levelSize; }

ListCellView* IQCollectionScroller::GetCellView(ListView& list, int dataIndex, int) {
  ListCellView* view = list.GetCellView(cellViewPrefab);
  auto* item = dynamic_cast<AbstractScrollableItem*>(view);
  // Also catches a null view, since the cast of null gives null.
  if (!item) {
    Log::Error(gameObject()->name + " GetCellView cellView is null");
    return nullptr;
  }
  item->gameObject()->name = "[Item] " + std::to_string(dataIndex);
  if (dataIndex >= 0 && dataIndex < static_cast<int>(_data.size())) item->SetData(_data[static_cast<size_t>(dataIndex)]);
  item->gameObject()->SetActive(true);
  return item;
}

}  // namespace df
