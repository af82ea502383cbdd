#pragma once
// The few game settings the player tables read. The game hands them over (the tables sit
// below it); until it does, and when its settings asset is missing, the asset's defaults hold.
#include <cstdint>

namespace df::PlayerSettings {

/// Where the values come from; a null entry keeps its default.
struct Source {
  int32_t (*startHintCount)() = nullptr;
  int32_t (*keyCountOnStart)() = nullptr;
  int32_t (*indexByLevelNumber)(int32_t levelNumber) = nullptr;
};
void SetSource(Source source);

/// GameSettings.startHintCount (3 without the asset).
int32_t StartHintCount();
/// GameSettings.keyCountOnStart (2 without the asset).
int32_t KeyCountOnStart();
/// GameSettings.GetIndexByLevelNumber (-1 without the asset).
int32_t GetIndexByLevelNumber(int32_t levelNumber);

}  // namespace df::PlayerSettings
