/*
 * The flag changes before its event fires, so listeners read it updated.
 */
#include "gameplay/BaseTrigger.h"

namespace df {

void BaseTrigger::Reset() {
  _complete = false;
  onReset.Invoke();
}

void BaseTrigger::SetComplete() {
  if (_complete) return;
  _complete = true;
  onComplete.Invoke();
}

}  // namespace df
