#pragma once
// Turns the scene into a draw list: a pre-order walk (an object's components, then its
// children; the active scene, then the objects kept across loads) asking every enabled
// IDrawable on an active object for its commands, with the opacity of enclosing CanvasGroups
// and the clips of enclosing RectMasks applied. The same walk order is the hit-test order.
#include "engine/render/DrawList.h"

namespace df {

class GameObject;

class CanvasRenderer {
 public:
  /// The whole screen. `pixelsPerUnit`: target pixels per world unit (the camera's scale).
  static void CollectScreen(DrawList& list, float pixelsPerUnit);
  /// One object and everything below it, as if it were alone on the canvas (no groups or masks
  /// above it apply); it is drawn even when its parents are inactive, and when it is itself
  /// only with `evenIfInactive` (a popup's last look as it closes).
  static void CollectObject(const GameObject& root, DrawList& list, float pixelsPerUnit, bool evenIfInactive = false);
};

}  // namespace df
