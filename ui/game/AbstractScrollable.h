#pragma once
// Bases that make a recycling list generic over its items (records derived from
// AbstractScrollableItemData): a cell view that takes one, and a presenter that supplies them.
#include <vector>

#include "engine/core/Component.h"
#include "engine/listview/ListView.h"
#include "gameplay/IQLevelSettings.h"  // AbstractScrollableItemData, the item record

namespace df {

class AbstractScrollableItem : public ListCellView {
 public:
  virtual void SetData(AbstractScrollableItemData* /*data*/) {}
};

class AbstractScrollablePresenter : public Component {
 public:
  /// The ordered items; they stay owned by the presenter's source.
  virtual std::vector<AbstractScrollableItemData*> LoadData() { return {}; }
};

}  // namespace df
