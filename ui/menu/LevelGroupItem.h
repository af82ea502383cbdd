#pragma once
// Row views of the level list. BaseCollectionItem is a list cell that takes row data;
// LevelGroupItem is a row of three level buttons made once from levelCollectionItemTemplate.
#include "engine/assets/Fields.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/listview/ListView.h"
#include "ui/menu/LevelCollectionData.h"

namespace df {

class BaseCollectionItem : public ListCellView {
 public:
  virtual void SetData(const BaseCollectionData*) {}
};

class LevelGroupItem : public BaseCollectionItem {
 public:
  ObjectTemplate levelCollectionItemTemplate;
  /// Distance between the centres of two buttons of the row, list units.
  float buttonSpacing = 320;

  void SetData(const BaseCollectionData* row) override;

  static void Describe(Fields<LevelGroupItem>& f) {
    f("levelCollectionItemTemplate", &LevelGroupItem::levelCollectionItemTemplate)("buttonSpacing", &LevelGroupItem::buttonSpacing);
  }
};

}  // namespace df
