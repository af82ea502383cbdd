#pragma once
// What the core needs of the asset layer, which sits above it: finishing background loads each
// frame, cancelling them on a reset, the registered names of component types, and reading scene
// assets. engine/assets fills these in when it is linked (engine/assets/CoreHooks.cpp); the core
// calls through them and never includes that folder. An unset hook is skipped, as noted.
#include <functional>
#include <future>
#include <string>

namespace df {

class Component;
class Scene;

/// Fills the new active scene; false when its asset could not be read (the scene stays empty).
using SceneBuilder = std::function<bool(Scene& scene)>;

struct AssetHooks {
  /// Start of every frame, after time is sampled and before the begin-frame hooks.
  void (*pumpAsync)() = nullptr;
  /// Engine::Reset, before any object goes: every load still in flight ends with nothing found.
  void (*cancelPending)() = nullptr;
  /// The registered name of a component's type (unset: the C++ type's name).
  std::string (*typeName)(const Component& c) = nullptr;
  /// Reads the scene asset at `path` now and builds it into `scene` (unset: nothing is read).
  bool (*buildScene)(const std::string& path, Scene& scene) = nullptr;
  /// Starts reading the scene asset at `path` off the main thread; the builder it yields runs on
  /// the main thread when the scene is activated (unset: read then, as buildScene does).
  std::shared_future<SceneBuilder> (*readSceneAsync)(const std::string& path) = nullptr;
};

/// The one set of hooks, process-wide; a reset of the world leaves it alone (it holds no state).
AssetHooks& CoreAssetHooks();

}  // namespace df
