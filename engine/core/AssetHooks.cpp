#include "engine/core/AssetHooks.h"

namespace df {

AssetHooks& CoreAssetHooks() {
  // Never freed: filled from static initialisers, read until the last object is torn down.
  static AssetHooks* hooks = new AssetHooks();
  return *hooks;
}

}  // namespace df
