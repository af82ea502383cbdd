#pragma once
// The touch receiver of a panel. While it is disabled nothing in its subtree can be hit: the
// pointer passes through to whatever is drawn below the panel. Graphics outside any raycaster
// are hit as usual.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class GraphicRaycaster : public Component {
 public:
  static void Describe(Fields<GraphicRaycaster>&) {}
};

}  // namespace df
