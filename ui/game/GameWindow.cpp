#include "ui/game/GameWindow.h"

#include "engine/assets/TypeRegistry.h"

namespace df {

DF_REGISTER_COMPONENT(GameWindow);

}  // namespace df
