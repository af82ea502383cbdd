#pragma once
// How the level's picture moves between levels and when it is won: the old one leaves (its look
// fades and shrinks while it is already gone), the new one arrives (fades in while it grows into
// place), and a won picture gives a small pop. Arrival and pop play on the level container, so
// the level itself keeps its place (its centre, the tutorial hand's path) untouched; nothing
// waits for any of it.
namespace df {

class GameObject;

namespace LevelMotion {
/// The level in the container is about to go: its look stays a moment, fading and shrinking.
void Leave(GameObject* levelContainer);
/// A new level came into the container.
void Arrive(GameObject* levelContainer);
/// The level in the container was just won.
void Won(GameObject* levelContainer);
}  // namespace LevelMotion

}  // namespace df
