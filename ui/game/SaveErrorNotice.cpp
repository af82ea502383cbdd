#include "ui/game/SaveErrorNotice.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Time.h"
#include "persistence/PendingSaves.h"

namespace df {

DF_REGISTER_COMPONENT(SaveErrorNotice);

void SaveErrorNotice::Describe(Fields<SaveErrorNotice>& f) {
  f("panel", &SaveErrorNotice::panel)("showSeconds", &SaveErrorNotice::showSeconds);
}

void SaveErrorNotice::Update() {
  // Polled rather than subscribed: a save may fail before this object exists.
  if (!_shown && PendingSaves::FailureCount() > 0) {
    _shown = true;
    _hideAt = Time::time + showSeconds;
    if (panel) panel->SetActive(true);
    return;
  }
  if (_shown && panel && panel->activeSelf() && Time::time >= _hideAt) panel->SetActive(false);
}

}  // namespace df
