#pragma once
// Where routines that must outlive a window run: the window manager's component, or `fallback`
// when no manager is registered (a widget tested on its own).
#include "engine/core/Component.h"

namespace df {

Component* LongLivedHost(Component* fallback);

}  // namespace df
