#pragma once
// One world: every piece of process-wide state, the engine's and the game's, is reset by one
// call, World::Reset(), so tests and a second run in one process start clean.
//
// How a new piece joins:
//  - a settings asset derives from ConfigAsset<T> (engine/assets/ConfigAsset.h) and joins on its
//    own the first time it is loaded or set;
//  - any other singleton or class static keeps its reset in its own .cpp and registers it once,
//    at namespace scope:
//        DF_WORLD_PART(AdsManager, WorldStage::Game) { AdsManager::ResetState(); }
//    (a part that holds scene objects or routines needs nothing: the Objects stage ends them).
// Stages run in the order below; the parts of one stage run in no promised order, so a part must
// not rely on another part of its own stage.
#include <string>
#include <vector>

namespace df {

enum class WorldStage {
  Objects,      // every object and routine destroyed, time and frame hooks reset (Engine::Reset)
  Game,         // game singletons: windows, controller statics, ads, analytics, locale
  Persistence,  // player databases closed
  Engine,       // engine services: input, scenes, assets, preferences, settings assets
  Platform,     // operating-system services and their fakes
};

class World {
 public:
  using ResetFn = void (*)();
  /// Resets everything, stage by stage.
  static void Reset();
  /// Joins a piece of state; `name` says what it is (diagnostics and tests).
  static void AddPart(const char* name, WorldStage stage, ResetFn reset);
  /// The names of the parts joined so far, in the order Reset runs them.
  static std::vector<std::string> Parts();
};

namespace detail {
struct WorldPartRegistrar {
  WorldPartRegistrar(const char* name, WorldStage stage, World::ResetFn reset) { World::AddPart(name, stage, reset); }
};
}  // namespace detail

#define DF_WORLD_PART(name, stage)                                                    \
  static void DfWorldReset_##name();                                                  \
  static const ::df::detail::WorldPartRegistrar DfWorldPart_##name(#name, stage,       \
                                                                    &DfWorldReset_##name); \
  static void DfWorldReset_##name()

}  // namespace df
