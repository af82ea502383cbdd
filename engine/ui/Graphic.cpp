/*
 * Looks up the rectangle on each call and multiplies group opacity into a copy of the colour,
 * leaving the field untouched.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace df {

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

Color Graphic::EffectiveColor() const {
  Color c = color;
  c.a *= CanvasGroup::EffectiveAlpha(gameObject());
  return c;
}

}  // namespace df
