#pragma once
// The level list popup: each time it opens, its rows are rebuilt from the player's records and
// the list jumps to the row of the current level.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/listview/ListView.h"

namespace df {

class LevelListWidget : public Component {
 public:
  Ref<ListView> listView;

  void OnEnable() override;

  static void Describe(Fields<LevelListWidget>& f) { f("listView", &LevelListWidget::listView); }
};

}  // namespace df
