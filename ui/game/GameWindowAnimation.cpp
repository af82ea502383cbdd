/*
 * Moves the key icon along its curves, one coroutine per launch, and hands the key count back when
 * that coroutine ends. LaunchFlyKey counts a flight in and Fly counts it out. Overlapping flights
 * write to the same icon and begin at the same resting point, which Start reads from the icon.
 */
#include "ui/game/GameWindowAnimation.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/core/Engine.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(GameWindowAnimation);

void GameWindowAnimation::Describe(Fields<GameWindowAnimation>& f) {
  f("flyKey", &GameWindowAnimation::flyKey)("flyKeyMoveToTarget", &GameWindowAnimation::flyKeyMoveToTarget)(
      "flyKeyScale", &GameWindowAnimation::flyKeyScale)("flyKeyAlpha", &GameWindowAnimation::flyKeyAlpha)(
      "flyTime", &GameWindowAnimation::flyTime)("flyKeyTarget", &GameWindowAnimation::flyKeyTarget);
}

void GameWindowAnimation::Start() {
  if (flyKey) _flyKeyStartPoint = flyKey->gameObject()->WorldPosition();
  _started = true;
}

void GameWindowAnimation::LaunchFlyKey(int count, std::function<void(int)> onEndAction) {
  if (!_started) Start();  // launched before the first frame of the window
  ++_inAir;
  Engine::LongLivedHost(this)->StartRoutine(Fly(Ref<GameWindowAnimation>(this), count, std::move(onEndAction)), "FlyKey");
}

Routine GameWindowAnimation::Fly(Ref<GameWindowAnimation> self, int count, std::function<void(int)> onEndAction) {
  float progress = 0;
  while (self) {
    if (progress >= 1) break;
    // Progress may pass 1 on its last step: with flyTime 1 and frames of 0.4 s it goes 0.4, 0.8,
    // 1.2, and the icon is drawn once at 1.2 before the loop ends. The floor keeps a zero flyTime
    // from dividing by zero.
    progress += Time::deltaTime / std::max(self->flyTime, 1e-4f);
    if (CanvasGroup* icon = self->flyKey.Get()) {
      GameObject* go = icon->gameObject();
      const Vec3 start = self->_flyKeyStartPoint;
      const Vec3 target = self->flyKeyTarget ? self->flyKeyTarget->WorldPosition() : start;
      const float f = std::clamp(self->flyKeyMoveToTarget.Evaluate(progress), 0.f, 1.f);
      go->SetWorldPosition(start + (target - start) * f);
      const float s = self->flyKeyScale.Evaluate(progress);
      go->localScale = {s, s, s};
      icon->alpha = self->flyKeyAlpha.Evaluate(progress);
    }
    co_await NextFrame();
  }
  // The component may be gone by now. The sound and the end action still run, so the callback must
  // not rely on it.
  if (self) --self->_inAir;
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  if (onEndAction) onEndAction(count);
}

}  // namespace df
