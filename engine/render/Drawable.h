#pragma once
// What a component implements to be drawn. The renderer walks the scene in draw order (an
// object's components, then its children) and asks every enabled drawable on an active object
// to append its commands; CanvasGroup opacity and masks are applied by the walk.
#include "engine/render/DrawList.h"

namespace df {

struct DrawContext {
  /// Opacity of the enclosing groups, 0..1: multiply it into every colour drawn.
  float alpha = 1.f;
  /// Target pixels per world unit, for rasterising at the size shown (textures, text).
  float pixelsPerUnit = 1.f;
};

class IDrawable {
 public:
  virtual ~IDrawable() = default;
  /// Appends this frame's commands. Called once per frame while visible; keep it allocation-free
  /// in the steady state (reuse members, look resources up by id).
  virtual void AddDrawCommands(DrawList& list, const DrawContext& context) = 0;
  /// True: drawn after the object's children, on top of them (a line over its level's picture).
  virtual bool DrawsAfterChildren() const { return false; }
};

}  // namespace df
