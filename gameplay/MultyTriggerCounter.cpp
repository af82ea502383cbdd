/*
 * Recounts the complete targets on each target event instead of keeping a tally, so a repeated
 * event cannot skew the result. Targets already complete when Start subscribes are noticed only at
 * the next event.
 */
#include "gameplay/MultyTriggerCounter.h"

#include "engine/assets/TypeRegistry.h"

namespace df {

DF_REGISTER_COMPONENT(MultyTriggerCounter);

void MultyTriggerCounter::Start() {
  for (auto& t : targets) {
    if (!t) continue;
    _targetEvents += t->onComplete.Add(this, &MultyTriggerCounter::OnTargetComplete);
    _targetEvents += t->onReset.Add(this, &MultyTriggerCounter::OnTargetReset);
  }
}

int32_t MultyTriggerCounter::CompleteCount() const {
  int32_t n = 0;
  for (auto& t : targets)
    if (t && t->Complete()) ++n;
  return n;
}

void MultyTriggerCounter::OnTargetComplete() {
  // With counter 2 of 3 targets, the third completion stops here.
  if (Complete()) return;
  if (CompleteCount() >= counter) SetComplete();
}

void MultyTriggerCounter::OnTargetReset() {
  if (CompleteCount() < counter && Complete()) Reset();
}

}  // namespace df
