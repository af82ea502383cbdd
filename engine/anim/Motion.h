#pragma once
// The screen's own motion: controls that give under the finger, popups that open with a short
// scale-and-fade over their shroud, small pops on pictures. Every motion plays through a
// MotionPlayer (a ClipPlayer), so the frame loop sees it as animating, and uses the clip
// player's curves. One switch, Motion::SetEnabled(false), stops all of it: motions then jump to
// their end pose (for a reduced-motion option). Motion never changes when anything happens,
// only how it looks: a popup is open the frame it is shown, a button clicks as before.
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Math.h"

namespace df {

class GameObject;

/// A clip player of its own, so a clip the scene gave the object is left alone.
class MotionPlayer : public ClipPlayer {
 public:
  /// The scale the object rests at, taken when the player is added.
  Vec3 restScale{1, 1, 1};
  /// A motion cut short by its object going away ends in its end pose, not half-way.
  void OnDisable() override;
};

namespace Motion {

/// Whether motion plays (true unless switched off; World::Reset turns it back on).
bool Enabled();
void SetEnabled(bool enabled);
/// Plays `clip` on `obj` through its MotionPlayer (added on first use), replacing what that
/// player played. With motion off the clip's end pose is applied at once. Null: nothing.
MotionPlayer* Play(GameObject* obj, AnimationClip clip);
/// The object's MotionPlayer, added on first use.
MotionPlayer* PlayerOf(GameObject* obj);

/// Seconds of a button going down, and of its spring back.
inline constexpr float PRESS_TIME = 0.07f;
inline constexpr float RELEASE_TIME = 0.26f;
/// A held button's size (share of its rest scale) and brightness.
inline constexpr float PRESS_SCALE = 0.92f;
inline constexpr float PRESS_TINT = 0.8f;
/// A popup's panel grows from this share of its size, over OPEN_TIME seconds.
inline constexpr float OPEN_SCALE = 0.82f;
inline constexpr float OPEN_TIME = 0.24f;

/// A curve from `from` through `peak` (at 60 % of the time) to `to`, easing out: a spring.
AnimationCurve Spring(float from, float peak, float to, float time);
/// Scale curves ("scale.x", "scale.y") on `path` for a pop from `from` times `rest` to `rest`
/// with an overshoot of `overshoot` (1.05: five per cent beyond).
void AddScale(AnimationClip& clip, const std::string& path, Vec3 rest, float from, float overshoot, float time);

}  // namespace Motion
}  // namespace df
