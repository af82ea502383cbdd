#pragma once
// Base of every level trigger: a completion state with events on each transition.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace df {

class BaseTrigger : public Component {
 public:
  /// A Changer with this set blocks the game window's top panel while its change runs.
  bool disableTopPanelOnComplete = false;

  Event<> onComplete;
  Event<> onReset;

  bool Complete() const { return _complete; }

  /// Not complete any more; raises onReset.
  virtual void Reset();
  /// Becomes complete and raises onComplete; nothing when already complete.
  virtual void SetComplete();

  /// Every trigger's Describe starts with this.
  template <class Self>
  static void Describe(Fields<Self>& f) {
    f("disableTopPanelOnComplete", &BaseTrigger::disableTopPanelOnComplete);
  }

 private:
  bool _complete = false;
};

}  // namespace df
