#pragma once
// Opacity and touch rules for a whole subtree. Nested groups combine: alphas multiply,
// interactable and blocksRaycasts hold only when every group above says so, up to and including
// a group with ignoreParentGroups. A disabled group has no effect.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class GameObject;

class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  /// Controls below may be pressed.
  bool interactable = true;
  /// Graphics below can be hit by the pointer (and so block what is under them).
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// Product of the alphas of the groups on `obj` and above it.
  static float EffectiveAlpha(const GameObject* obj);
  static bool IsInteractable(const GameObject* obj);

  static void Describe(Fields<CanvasGroup>& f) {
    f("alpha", &CanvasGroup::alpha);
    f("interactable", &CanvasGroup::interactable);
    f("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    f("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  }
};

}  // namespace df
