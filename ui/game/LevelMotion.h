#pragma once
// How the level's picture moves between levels and when it is won: it arrives (fades in while
// it grows into place), and a won picture gives a small pop. Both play on the level container,
// so the level itself keeps its place (its centre, the tutorial hand's path) untouched.
namespace df {

class GameObject;

namespace LevelMotion {
/// A new level came into the container.
void Arrive(GameObject* levelContainer);
/// The level in the container was just won.
void Won(GameObject* levelContainer);
}  // namespace LevelMotion

}  // namespace df
