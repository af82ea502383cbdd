#pragma once
// Clips everything below its object to its RectTransform's rectangle: children outside it are
// not hit by the pointer (and the renderer leaves them out). A list's viewport carries one, so
// rows scrolled half out of view take no taps outside the list.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class RectMask : public Component {
 public:
  static void Describe(Fields<RectMask>&) {}
};

}  // namespace df
