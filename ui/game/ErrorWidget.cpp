/*
 * Init switches the mark on, plays its clip if it has one and hands Flash to a long-lived host.
 * Flash then steps progress towards 1 frame by frame and switches the object off at the end.
 */
#include "ui/game/ErrorWidget.h"

#include "engine/anim/Motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/anim/ClipPlayer.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/core/Engine.h"

namespace df {

DF_REGISTER_COMPONENT(ErrorWidget);

void ErrorWidget::Describe(Fields<ErrorWidget>& f) {
  f("anima", &ErrorWidget::anima)("canvasGroup", &ErrorWidget::canvasGroup)("showTime", &ErrorWidget::showTime)(
      "playProgramAnimation", &ErrorWidget::playProgramAnimation);
}

void ErrorWidget::Init() {
  gameObject()->SetActive(true);
  if (anima && anima->HasClip()) anima->Play();
  Engine::LongLivedHost(this)->StartRoutine(Flash(Ref<ErrorWidget>(this)), "ErrorFlash");
}

Routine ErrorWidget::Flash(Ref<ErrorWidget> self) {
  float progress = 0;
  // The routine can outlive the mark, so the Ref is tested again after each wait.
  while (self) {
    if (progress >= 1) {
      if (self->playProgramAnimation && self->canvasGroup) self->canvasGroup->alpha = 0;
      self->gameObject()->SetActive(false);
      co_return;
    }
    // The floor keeps a showTime of 0 from dividing by zero. With showTime 0.5 and a frame of 0.02
    // s, progress grows by 0.04, so the mark lasts about 25 frames.
    progress += Time::deltaTime / std::max(self->showTime, 1e-4f);
    if (self->playProgramAnimation && !Motion::Enabled()) {
      // Shown steadily for the same time: the player still sees where, without a flash.
      if (CanvasGroup* g = self->canvasGroup.Get()) g->alpha = 1;
      self->gameObject()->localScale = {1, 1, 1};
    } else if (self->playProgramAnimation)
      if (CanvasGroup* g = self->canvasGroup.Get()) {
        // Read back as a group keeps it: within 0..1.
      g->alpha = std::clamp(std::sin(progress * std::numbers::pi_v<float>), 0.f, 1.f);
        self->gameObject()->localScale = {g->alpha, g->alpha, g->alpha};
      }
    co_await NextFrame();
  }
}

}  // namespace df
