#pragma once
// The level list's data source: rows of three levels rebuilt from the player's records at every
// LoadData, handed to the recycling list as LevelGroupItem rows.
#include <memory>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/listview/ListView.h"
#include "ui/game/GameWindow.h"
#include "ui/menu/LevelCollectionData.h"

namespace df {

class CollectionScroller : public Component, public IListViewDataSource, public ILevelListData {
 public:
  Ref<ListView> scroller;
  ObjectTemplate LevelGroupItemTemplate;
  /// Height of a row, list units.
  int32_t levelSize = 300;

  void LoadData() override;
  const std::vector<std::unique_ptr<BaseCollectionData>>& Data() const { return _data; }

  int GetNumberOfCells(ListView& list) override;
  float GetCellViewSize(ListView& list, int dataIndex) override;
  ListCellView* GetCellView(ListView& list, int dataIndex, int cellIndex) override;

  static void Describe(Fields<CollectionScroller>& f) {
    f("scroller", &CollectionScroller::scroller)("LevelGroupItemTemplate", &CollectionScroller::LevelGroupItemTemplate)(
        "levelSize", &CollectionScroller::levelSize);
  }

 private:
  std::vector<std::unique_ptr<BaseCollectionData>> _data;
};

}  // namespace df
