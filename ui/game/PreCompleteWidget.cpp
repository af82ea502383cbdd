/*
 * Brings the panel up in order: object active, clip played, vibration, then the optional pop-in
 * routine. That routine runs on the long-lived host rather than on the panel, and works through a
 * Ref that it tests again after each frame.
 */
#include "ui/game/PreCompleteWidget.h"

#include <algorithm>
#include <numbers>
#include <cmath>

#include "engine/anim/ClipPlayer.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/core/Engine.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(PreCompleteWidget);

void PreCompleteWidget::Describe(Fields<PreCompleteWidget>& f) {
  f("animation", &PreCompleteWidget::animation)("canvasGroup", &PreCompleteWidget::canvasGroup)(
      "showTime", &PreCompleteWidget::showTime)("playProgramAnimation", &PreCompleteWidget::playProgramAnimation);
}

void PreCompleteWidget::Init() {
  gameObject()->SetActive(true);
  if (animation && animation->HasClip()) animation->Play();
  ScreenFeedback::Vibrate();
  if (playProgramAnimation) Engine::LongLivedHost(this)->StartRoutine(PopIn(Ref<PreCompleteWidget>(this)), "PreCompletePopIn");
}

Routine PreCompleteWidget::PopIn(Ref<PreCompleteWidget> self) {
  float progress = 0;
  // The panel can be destroyed between frames while its host lives on, so the Ref is checked
  // before each step.
  while (self && progress < 1) {
    // The lower bound avoids dividing by zero; a showTime of 0 or less ends the pop-in within
    // about one frame.
    progress += Time::deltaTime / std::max(self->showTime, 1e-4f);
    // At half of showTime the value is sin(45°), about 0.71, for opacity and scale alike. Without
    // a group neither changes, yet progress still runs out.
    if (CanvasGroup* g = self->canvasGroup.Get()) {
      // Read back as a group keeps it: within 0..1.
      g->alpha = std::clamp(std::sin(progress * std::numbers::pi_v<float> / 2), 0.f, 1.f);
      self->gameObject()->localScale = {g->alpha, g->alpha, g->alpha};
    }
    co_await NextFrame();
  }
}

}  // namespace df
