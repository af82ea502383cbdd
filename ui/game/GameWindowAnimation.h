#pragma once
// Flies a key icon from where it rests to the key counter. The flight runs on the window
// manager, so it ends even when the window that launched it closes; `onEndAction(count)` runs
// one frame after the icon arrives. Keys are stored before the flight by the caller; the end
// action only lets the counter catch up.
#include <functional>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class CanvasGroup;
class GameObject;

class GameWindowAnimation : public Component {
 public:
  /// The icon that flies; only its opacity changes, it is never hidden.
  Ref<CanvasGroup> flyKey;
  /// Eased share of the way, over progress 0..1.
  AnimationCurve flyKeyMoveToTarget = AnimationCurve::EaseInOut(0, 0, 1, 1);
  AnimationCurve flyKeyScale = AnimationCurve::Linear(0, 1, 1, 1);
  AnimationCurve flyKeyAlpha = AnimationCurve::Linear(0, 1, 1, 1);
  /// Seconds per flight.
  float flyTime = 1;
  /// Where the key lands; read every frame, so a moving counter is followed.
  Ref<GameObject> flyKeyTarget;

  /// Starts one flight of `count` keys; flights may overlap (they share the icon).
  void LaunchFlyKey(int count, std::function<void(int)> onEndAction);
  /// Flights under way.
  int FlightsInAir() const { return _inAir; }

  void Start() override;

  static void Describe(Fields<GameWindowAnimation>& f);

 private:
  static Routine Fly(Ref<GameWindowAnimation> self, int count, std::function<void(int)> onEndAction);
  Vec3 _flyKeyStartPoint{};
  bool _started = false;
  int _inAir = 0;
};

}  // namespace df
