#pragma once
// Showing and hiding the objects of a screen by their own active flag, the way popups, marks and
// looks are switched; a missing reference is left alone.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace df {

/// Sets the object's own active flag when it differs (no enable/disable callbacks otherwise).
inline void SetShown(GameObject* g, bool shown) {
  if (g && g->activeSelf() != shown) g->SetActive(shown);
}
/// The same for the object a component sits on.
template <class C>
void SetShown(const Ref<C>& c, bool shown) {
  if (c) SetShown(c->gameObject(), shown);
}
inline bool Shown(const GameObject* g) { return g && g->activeSelf(); }
template <class C>
bool Shown(const Ref<C>& c) {
  return c && c->gameObject()->activeSelf();
}

}  // namespace df
