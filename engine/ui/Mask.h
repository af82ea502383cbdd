#pragma once
// A rectangular mask: the object's graphics and everything below it are drawn only inside its
// RectTransform's rectangle, and the pointer hits them only there (scrolling lists).
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace df {

class Mask : public Component {
 public:
  /// The world rectangle that clips; false when the object has no RectTransform.
  bool ClipRect(Rect* out) const;

  static void Describe(Fields<Mask>&) {}
};

}  // namespace df
