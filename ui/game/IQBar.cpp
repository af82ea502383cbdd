/*
 * Draws the completed-level count as full segments and animates a win by filling one more. Start
 * subscribes to wins and draws the first look. OnLevelComplete starts Animate, which fills the
 * segment after the last full one and then lets UpdateBeginEnd redraw from the records. The count
 * stored by the last redraw tells Animate whether the win added a record.
 */
#include "ui/game/IQBar.h"

#include <algorithm>
#include <string>

#include "engine/anim/Motion.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "ui/game/IQLevelPresenter.h"

namespace df {

DF_REGISTER_COMPONENT(IQBar);

IQBar::Look IQBar::LookFor(int32_t completed, int32_t segments) {
  if (segments <= 0) return {};
  // With 5 segments, 7 completed levels give q = 1, ends 5 and 10, and 2 full segments. Exactly 10
  // give ends 10 and 15 with none full: a finished block appears as the empty next one.
  const int32_t q = completed / segments;
  return {segments * q, segments * (q + 1), completed - q * segments};
}

void IQBar::UpdateBeginEnd() {
  const int32_t c = IQLevelPresenter::CompletedRecords();
  _lastCompleteCount = c;
  const int32_t n = static_cast<int32_t>(fillImages.size());
  if (n == 0) {
    Log::Error("IQBar: the bar has no segments; nothing is drawn");
    return;
  }
  const Look look = LookFor(c, n);
  if (beginText) beginText->text = std::to_string(look.begin);
  if (endText) endText->text = std::to_string(look.end);
  _currentLevelIndex = look.full;
  for (int32_t i = 0; i < n; ++i)
    if (Image* seg = fillImages[static_cast<size_t>(i)].Get()) seg->SetFillAmount(i < look.full ? 1.f : 0.f);
}

void IQBar::Start() {
  if (auto* c = GameController::instance) _winEvents = c->onLevelComplete.Add(this, &IQBar::OnLevelComplete);
  UpdateBeginEnd();
}

void IQBar::OnLevelComplete() {
  Engine::LongLivedHost(this)->StartRoutine(Animate(Ref<IQBar>(this)), "IQBar");
}

Routine IQBar::Animate(Ref<IQBar> self) {
  const int32_t n = static_cast<int32_t>(self->fillImages.size());
  if (n == 0 || IQLevelPresenter::CompletedRecords() == self->_lastCompleteCount) {
    self->UpdateBeginEnd();  // a replay adds no record
    co_return;
  }
  self->_animating = true;
  // The number of full segments is also the index of the first empty one; the clamp keeps it
  // inside the array.
  const size_t index = static_cast<size_t>(std::clamp(self->_currentLevelIndex, 0, n - 1));
  float p = 0;
  while (self && p < 1) {
    p = std::min(1.f, p + Time::deltaTime / std::max(self->fillTime, 1e-4f));
    if (Image* seg = self->fillImages[index].Get()) seg->SetFillAmount(p);
    co_await NextFrame();
  }
  if (!self) co_return;
  // Of 5 segments, index 3 leaves the block open and a redraw is enough; index 4 completes it and
  // goes on to the pulse.
  if (static_cast<int32_t>(index) + 1 < n) {
    self->_animating = false;
    self->UpdateBeginEnd();
    co_return;
  }
  // The block is full: the end marker swells, the labels move on a block, it shrinks back
  // (only the labels with reduced motion).
  if (!Motion::Enabled()) {
    self->UpdateBeginEnd();
    self->_animating = false;
    co_return;
  }
  // Dereferences self unchecked, so it is called only right after a loop condition has tested it.
  auto scaleMarker = [&self](float s) {
    if (GameObject* m = self->endCircleTransform.Get()) m->localScale = {s, s, s};
  };
  // Each half of the pulse gets half of animateTime: 0.5 s gives a step of 4 per second, so 0.25 s
  // up and 0.25 s down.
  const float step = 2.f / std::max(self->animateTime, 1e-4f);
  for (p = 0; self && p < 1;) {
    p = std::min(1.f, p + Time::deltaTime * step);
    scaleMarker(1 + (self->animateScale - 1) * p);
    co_await NextFrame();
  }
  if (!self) co_return;
  // Redrawn at the top of the pulse, which also empties the segments for the new block.
  self->UpdateBeginEnd();
  for (p = 0; self && p < 1;) {
    p = std::min(1.f, p + Time::deltaTime * step);
    scaleMarker(self->animateScale + (1 - self->animateScale) * p);
    co_await NextFrame();
  }
  if (self) self->_animating = false;
}

}  // namespace df
