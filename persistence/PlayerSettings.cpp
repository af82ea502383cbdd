/*
 * Reads start values and level lookups from the GameSettings singleton on each call, falling back
 * to fixed numbers when Instance() returns null.
 */
#include "persistence/PlayerSettings.h"

#include "gameplay/GameSettings.h"

namespace df::PlayerSettings {

int32_t StartHintCount() {
  auto* s = GameSettings::Instance();
  return s ? s->startHintCount : 3;
}

int32_t KeyCountOnStart() {
  auto* s = GameSettings::Instance();
  return s ? s->keyCountOnStart : 2;
}

int32_t GetIndexByLevelNumber(int32_t levelNumber) {
  auto* s = GameSettings::Instance();
  return s ? s->GetIndexByLevelNumber(levelNumber) : -1;
}

}  // namespace df::PlayerSettings
