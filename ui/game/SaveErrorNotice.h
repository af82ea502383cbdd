#pragma once
// Tells the player, once per run, that progress could not be saved (a locked, read-only or
// full disk). Play goes on: the records stay in memory and are saved again at the next chance.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace df {

class SaveErrorNotice : public Component {
 public:
  /// The banner switched on for `showSeconds` at the first failed save.
  Ref<GameObject> panel;
  float showSeconds = 4.f;

  void Update() override;
  /// Whether the banner has been shown in this run.
  bool Shown() const { return _shown; }

  static void Describe(Fields<SaveErrorNotice>& f);

 private:
  bool _shown = false;
  double _hideAt = 0;
};

}  // namespace df
