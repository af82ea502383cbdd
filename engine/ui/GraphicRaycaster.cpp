/*
 * Registers the raycaster as a component type without fields to load.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/assets/TypeRegistry.h"

namespace df {

DF_REGISTER_COMPONENT(GraphicRaycaster);

}  // namespace df
