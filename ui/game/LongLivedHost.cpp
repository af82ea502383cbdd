/*
 * Picks the window manager while it is active in the hierarchy, otherwise the caller's fallback.
 */
#include "ui/game/LongLivedHost.h"

#include "engine/core/GameObject.h"
#include "ui/game/WindowManager.h"

namespace df {

Component* LongLivedHost(Component* fallback) {
  WindowManager* m = WindowManager::instance;
  if (m && m->gameObject()->activeInHierarchy()) return m;
  return fallback;
}

}  // namespace df
