#pragma once
// The few GameSettings values the player tables read, with the asset's defaults when the
// settings asset is missing.
#include <cstdint>

namespace df::PlayerSettings {

/// GameSettings.startHintCount (3 without the asset).
int32_t StartHintCount();
/// GameSettings.keyCountOnStart (2 without the asset).
int32_t KeyCountOnStart();
/// GameSettings.GetIndexByLevelNumber (-1 without the asset).
int32_t GetIndexByLevelNumber(int32_t levelNumber);

}  // namespace df::PlayerSettings
