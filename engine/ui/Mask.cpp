/*
 * Takes the clip rectangle from the RectTransform on the same object at each call; without one,
 * out stays untouched.
 */
#include "engine/ui/Mask.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace df {

DF_REGISTER_COMPONENT(Mask);

bool Mask::ClipRect(Rect* out) const {
  auto rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return false;
  *out = rt->WorldRect();
  return true;
}

}  // namespace df
