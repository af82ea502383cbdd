/*
 * Holds the two line flags for levels to query, and passes motion and touch margin straight to the
 * engine's global settings. Apply overwrites all four values, so nothing of an earlier record
 * remains.
 */
#include "gameplay/PlayerOptions.h"

#include "engine/anim/Motion.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "gameplay/GameSettings.h"
#include "persistence/UserRecord.h"

namespace df::PlayerOptions {
namespace {
struct State {
  bool thick = false;
  bool colorBlind = false;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void Apply(const UserRecord& record) {
  S().thick = record.isThickLine;
  S().colorBlind = record.isColorBlindLine;
  Motion::SetEnabled(!record.isReducedMotion);
  EventSystem::touchMargin = record.isLargeTouchMargin ? LARGE_TOUCH_MARGIN : 0.f;
}

// A setting of 10 gives 17.5 with the thick line on.
float LineThickness(const GameSettings& settings) {
  return settings.lineThickness * (S().thick ? THICK_LINE_FACTOR : 1.f);
}

Color LineColor(const GameSettings& settings) { return S().colorBlind ? COLOR_BLIND_LINE : settings.lineColor; }

}  // namespace df::PlayerOptions

namespace df {
// Puts the same four values back to their defaults, since globals would otherwise carry over.
DF_WORLD_PART(PlayerOptions, WorldStage::Game) {
  PlayerOptions::S() = {};
  Motion::SetEnabled(true);
  EventSystem::touchMargin = 0.f;
}
}  // namespace df
