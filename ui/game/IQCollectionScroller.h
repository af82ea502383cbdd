#pragma once
// The rank list: the data source of a recycling list, filled by a presenter, one rank cell per
// item. Reloaded (scrolled to the top) each time the menu shows it.
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/listview/ListView.h"
#include "ui/game/AbstractScrollable.h"

namespace df {

class IQCollectionScroller : public Component, public IListViewDataSource {
 public:
  Ref<ListView> scroller;
  /// Template of one cell (an AbstractScrollableItem).
  ObjectTemplate cellViewPrefab;
  Ref<AbstractScrollablePresenter> presenter;
  /// Height of every cell, list units.
  float levelSize = 300;

  void LoadData();
  const std::vector<AbstractScrollableItemData*>& Data() const { return _data; }

  int GetNumberOfCells(ListView& list) override;
  float GetCellViewSize(ListView& list, int dataIndex) override;
  ListCellView* GetCellView(ListView& list, int dataIndex, int cellIndex) override;

  static void Describe(Fields<IQCollectionScroller>& f) {
    f("scroller", &IQCollectionScroller::scroller)("cellViewPrefab", &IQCollectionScroller::cellViewPrefab)(
        "presenter", &IQCollectionScroller::presenter)("levelSize", &IQCollectionScroller::levelSize);
  }

 private:
  std::vector<AbstractScrollableItemData*> _data;
};

}  // namespace df
