/*
 * Delivers calls bound in the scene file by method name, and decides whether a control accepts
 * input.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"

namespace df {

void PersistentCall::Invoke(const std::string& owner, const std::string& argumentOverride) const {
  // An empty override means the bound argument is used.
  const std::string& arg = argumentOverride.empty() ? argument : argumentOverride;
  Object* o = target.Get();
  if (!o) {
    Log::Error("'" + owner + "': the target of '" + method + "' is missing");
    return;
  }
  // Stays false for a target that is neither a GameObject nor a Component, so that case is logged
  // too.
  bool handled = false;
  if (auto g = dynamic_cast<GameObject*>(o)) handled = g->SendMessage(method, arg);
  else if (auto c = dynamic_cast<Component*>(o)) handled = c->OnMessage(method, arg);
  if (!handled) Log::Error("'" + owner + "': nothing handles '" + method + "'");
}

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::IsInteractable(gameObject());
}

}  // namespace df
