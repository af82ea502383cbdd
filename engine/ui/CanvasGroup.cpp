/*
 * Answers for an object by walking up its parents and folding the enabled groups into a product or
 * a logical and; with no groups the result is 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"

namespace df {

DF_REGISTER_COMPONENT(CanvasGroup);

namespace {
// Walks the enabled groups from `obj` upwards until one ignores its parents.
template <class Fn>
void ForGroups(const GameObject* obj, Fn&& fn) {
  for (const GameObject* g = obj; g; g = g->parent()) {
    bool stop = false;
    for (auto* group : g->GetComponents<CanvasGroup>()) {
      if (!group->enabled()) continue;
      fn(*group);
      // Takes effect after this object's remaining groups are counted. Alphas 0.5 here and 0.5 on
      // the parent give 0.25, or 0.5 with the flag set here.
      stop |= group->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* obj) {
  float a = 1.f;
  ForGroups(obj, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::IsInteractable(const GameObject* obj) {
  bool ok = true;
  ForGroups(obj, [&](const CanvasGroup& g) { ok &= g.interactable; });
  return ok;
}

}  // namespace df
