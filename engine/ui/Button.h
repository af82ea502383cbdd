#pragma once
// A push button: a press and a release on the same button is a click, which raises onClick
// (the scene's bound calls first, then the handlers added in code) while the button is interactable.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace df {

class Button : public Selectable {
 public:
  Event<> onClick;
  /// Handlers bound in the scene file (JSON "onClick").
  std::vector<PersistentCall> onClickCalls;

  /// Clicks the button as the pointer would; nothing when it is not interactable.
  void Click();

  void OnPointerClick(const PointerEventData&) override { Click(); }

  static void Describe(Fields<Button>& f);
};

}  // namespace df
