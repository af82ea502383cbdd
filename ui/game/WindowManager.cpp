#include "ui/game/WindowManager.h"

#include "engine/assets/TypeRegistry.h"

namespace df {

WindowManager* WindowManager::instance = nullptr;

DF_REGISTER_COMPONENT(WindowManager);

void WindowManager::Awake() {
  if (!instance) instance = this;
}

void WindowManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace df
