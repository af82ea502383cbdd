/*
 * Holds the single shared empty result, built on first use.
 */
#include "engine/gesture/GestureResult.h"

namespace df {

const GestureResult& GestureResult::Empty() {
  static const GestureResult empty;
  return empty;
}

}  // namespace df
