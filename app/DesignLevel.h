#pragma once
// `--design-level N`: the level designer's drawing mode over level N (gameplay/LevelDesigner.h).
#include <cstdint>
#include <string>

namespace df {

/// Adds the designer over level number `levelNumber` of the play order; it writes that level's
/// file in the assets folder in use and checks it with `game --check-levels`.
void StartLevelDesigner(int32_t levelNumber, const std::string& game);

/// Runs `game --check-levels` on the assets folder in use in a child process and returns its
/// lines about `assetName` and its closing line.
std::string CheckOneLevel(const std::string& game, const std::string& assetName);

}  // namespace df
