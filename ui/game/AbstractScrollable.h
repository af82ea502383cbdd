#pragma once
// Bases that make a recycling list generic over its items: a plain item record, a cell view that
// takes one, and a presenter that supplies the ordered items.
#include <vector>

#include "engine/core/Component.h"
#include "engine/listview/ListView.h"

namespace df {

class AbstractScrollableItemData {
 public:
  virtual ~AbstractScrollableItemData() = default;
};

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
