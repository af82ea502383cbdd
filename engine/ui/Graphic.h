#pragma once
// Base of everything drawn on the canvas: a colour and whether the pointer can hit it. A graphic
// that is a raycast target blocks whatever is drawn below it, controls included.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

namespace df {

class RectTransform;

class Graphic : public Component, public IDrawable {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  /// Brightness the colour is multiplied by (1: as it is); motion darkens a pressed button.
  float tint = 1.f;

  /// The RectTransform on the same object (null when there is none: nothing to hit or draw).
  RectTransform* rectTransform() const;
  /// Colour with the opacity of the CanvasGroups above it applied.
  Color EffectiveColor() const;
  /// Nothing by default; each kind of graphic draws itself.
  void AddDrawCommands(DrawList&, const DrawContext&) override {}

  template <class Self>
  static void Describe(Fields<Self>& f) {
    f("color", &Graphic::color);
    f("raycastTarget", &Graphic::raycastTarget);
  }
};

}  // namespace df
