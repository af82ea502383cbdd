#pragma once
// Runs of the whole game start in the loading scene. A returning player (--returning-player,
// or Options::returningPlayer) is there for WAY_IN_FRAMES frames under the fixed step: the
// health notice's second and the 50-frame bar (pinned by tests/e2e/way_in_e2e_test.cpp). Game
// frame N of a test that thinks in game-scene frames is frame WAY_IN_FRAMES + N of the run.
#include <string>

namespace df::test {

inline constexpr int WAY_IN_FRAMES = 112;

/// "--returning-player --frames N" with N counted from the game scene's first frame.
inline std::string GameFrames(int gameFrames) {
  return "--returning-player --frames " + std::to_string(WAY_IN_FRAMES + gameFrames);
}

}  // namespace df::test
