/*
 * Registers a component that carries no fields or behaviour itself.
 */
#include "engine/ui/RectMask.h"

#include "engine/assets/TypeRegistry.h"

namespace df {
DF_REGISTER_COMPONENT(RectMask);
}  // namespace df
