#include "gameplay/Changer.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "gameplay/GameController.h"

namespace df {

DF_REGISTER_COMPONENT(Changer);

void Changer::Describe(Fields<Changer>& f) {
  BaseTrigger::Describe(f);
  f("showInMyPosition", &Changer::showInMyPosition)(
      "showWithMyScale", &Changer::showWithMyScale)("waitForTriggers", &Changer::waitForTriggers)(
      "invert", &Changer::invert)("needToHide", &Changer::needToHide)("needToShow", &Changer::needToShow)(
      "delay", &Changer::delay)("completeDelay", &Changer::completeDelay)("resetOnDisable", &Changer::resetOnDisable)(
      "resetOnTargetReset", &Changer::resetOnTargetReset);
}

void Changer::OnEnable() {
  _resetConnections.resize(waitForTriggers.size());
  for (size_t i = 0; i < waitForTriggers.size(); ++i) {
    auto& t = waitForTriggers[i];
    if (!t) continue;
    t->onComplete.Add(this, &Changer::CheckReady);
    // Kept while disabled: a watched reset still reaches a hidden changer. Added once, or every
    // re-enable would answer each reset once more and start the change again each time.
    if (!_resetConnections[i].Connected()) _resetConnections[i] = t->onReset.Add(this, &Changer::OnTargetReset);
  }
}

void Changer::OnDisable() {
  if (resetOnDisable) Reset();
  for (auto& t : waitForTriggers)
    if (t) t->onComplete.Remove(this, &Changer::CheckReady);
}

bool Changer::Ready() const {
  for (size_t i = 0; i < waitForTriggers.size(); ++i) {
    const auto& t = waitForTriggers[i];
    if (!t) return false;  // an unresolved reference never becomes ready
    // A missing invert entry waits for completion, like an empty list.
    const bool wantIncomplete = !invert.empty() && i < invert.size() && invert[i];
    if (t->Complete() == wantIncomplete) return false;
  }
  return true;
}

void Changer::CheckReady() {
  if (Complete() || !Ready()) return;
  Engine::LongLivedHost(this)->StartRoutine(Change(Ref<Changer>(this)));
}

void Changer::OnTargetReset() {
  // Changers that undo on each other's resets pass one reset round and round; one that comes
  // back while this changer is still undoing is that echo, and answering it would never end.
  if (_undoing) return;
  if (resetOnTargetReset) {
    _undoing = true;
    for (auto& o : needToHide)
      if (o) o->SetActive(true);
    for (auto& o : needToShow)
      if (o) o->SetActive(false);
    Reset();
    _undoing = false;
  }
  // With invert, a reset can be exactly what the changer waits for.
  CheckReady();
}

Routine Changer::Change(Ref<Changer> self) {
  const bool blockTopPanel = self->disableTopPanelOnComplete;
  if (blockTopPanel && GameController::instance) GameController::instance->SetTopPanelActive(false);
  if (self->delay > 0) co_await Seconds(self->delay);
  if (!self) co_return;

  GameObject* own = self->gameObject();
  const bool hidesItself = std::any_of(self->needToHide.begin(), self->needToHide.end(),
                                       [own](const Ref<GameObject>& o) { return o.Get() == own; });
  // Complete before going dark, so watchers hear it before the disable resets us.
  if (self->resetOnDisable && hidesItself) self->SetComplete();
  if (!self) co_return;

  for (auto& o : self->needToHide)
    if (o) o->SetActive(false);
  if (!self) co_return;
  for (auto& o : self->needToShow) {
    if (!o) continue;
    o->SetActive(true);
    if (self->showInMyPosition) o->SetWorldPosition(own->WorldPosition());
    if (self->showWithMyScale) o->localScale = own->localScale;
  }

  if (self->completeDelay > 0) co_await Seconds(self->completeDelay);
  if (!self) co_return;  // the top panel stays blocked until the next level load opens it
  if (!self->resetOnDisable || self->gameObject()->activeInHierarchy()) self->SetComplete();

  co_await Seconds(1);
  if (blockTopPanel && GameController::instance) GameController::instance->SetTopPanelActive(true);
}

}  // namespace df
