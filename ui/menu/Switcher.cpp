/*
 * Slides a switch's knob between two positions and keeps its sprite, size and background tint in
 * line with the state. OnEnable takes the measurements that the rest relies on: the knob size for
 * UpdateButton and the travel distance for Step. UpdateButton changes only sprite and size, while
 * Step moves and tints, so code that writes `state` directly gets the slide from later steps but
 * must call UpdateButton for the sprite. An external target, while set, overrides the state's
 * position in Step.
 */
#include "ui/menu/Switcher.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(Switcher);

namespace {
Vec3 LocalOf(const RectTransform* r) { return r ? r->gameObject()->localPosition : Vec3{}; }

// Moves `from` towards `to` by at most `maxStep`.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
  const Vec3 d = to - from;
  const float len = d.Length();
  // Landing exactly on the target prevents overshoot, and the zero test keeps the division below
  // valid. At speed 500 and a 0.02 s frame the step is 10 units, so a knob 4 units away lands at
  // once.
  if (len <= maxStep || len == 0) return to;
  return from + d * (maxStep / len);
}

Color Blend(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void Switcher::Describe(Fields<Switcher>& f) {
  f("leftTransform", &Switcher::leftTransform)("rightTransform", &Switcher::rightTransform)(
      "buttonTransform", &Switcher::buttonTransform)("externalTransform", &Switcher::externalTransform)(
      "leftImage", &Switcher::leftImage)("rightImage", &Switcher::rightImage)("buttonImage", &Switcher::buttonImage)(
      "externalImage", &Switcher::externalImage)("switchSpeed", &Switcher::switchSpeed)(
      "notUseDefaultState", &Switcher::notUseDefaultState)("state", &Switcher::state)(
      "instantStateChange", &Switcher::instantStateChange)("useColor", &Switcher::useColor)(
      "leftColor", &Switcher::leftColor)("rightColor", &Switcher::rightColor);
}

Vec3 Switcher::TargetLocalPosition() const { return LocalOf(state ? rightTransform.Get() : leftTransform.Get()); }

void Switcher::OnEnable() {
  // Measured only while unset, because UpdateButton may later give the knob an external image's
  // size.
  if (_size <= 0 && buttonImage)
    if (auto* r = buttonImage->gameObject()->GetComponent<RectTransform>()) _size = r->Size().x;
  _backgroundImage = gameObject()->GetComponent<Image>();
  _distance = Vec3::Distance(LocalOf(leftTransform.Get()), LocalOf(rightTransform.Get()));
  externalTransform = nullptr;
  externalImage = nullptr;
  // This reset does not raise onChangeState, so listeners keep what they last heard.
  if (!notUseDefaultState) state = false;
  if (buttonTransform) buttonTransform->gameObject()->localPosition = TargetLocalPosition();
  UpdateButton();
}

void Switcher::Update() { Step(Time::deltaTime); }

void Switcher::Step(float deltaTime) {
  if (!buttonTransform) return;
  GameObject* knob = buttonTransform->gameObject();
  const float maxStep = switchSpeed * deltaTime;
  // World positions are used here because the foreign target may have a different parent. A
  // pending instantStateChange waits until this target is cleared.
  if (externalTransform) {
    knob->SetWorldPosition(MoveTowards(knob->WorldPosition(), externalTransform->gameObject()->WorldPosition(), maxStep));
  } else if (instantStateChange) {
    instantStateChange = false;
    knob->localPosition = TargetLocalPosition();
  } else {
    knob->localPosition = MoveTowards(knob->localPosition, TargetLocalPosition(), maxStep);
  }
  if (useColor && _backgroundImage) {
    _distanceToLeft = Vec3::Distance(LocalOf(leftTransform.Get()), knob->localPosition);
    // Both positions in one place: the knob is either fully left or fully right.
    const float t = _distance > 0 ? std::clamp(_distanceToLeft / _distance, 0.f, 1.f) : (state ? 1.f : 0.f);
    // With the ends 80 units apart and the knob 20 from the left, t is 0.25, a quarter of the way
    // to rightColor.
    _backgroundImage->color = Blend(leftColor, rightColor, t);
  }
}

void Switcher::UpdateButton() {
  if (!buttonImage) return;
  auto* knob = buttonImage->gameObject()->GetComponent<RectTransform>();
  if (externalImage) {
    buttonImage->sprite = externalImage->sprite;
    if (auto* r = externalImage->gameObject()->GetComponent<RectTransform>(); r && knob) {
      knob->SetSizeWithCurrentAnchors(RectAxis::Horizontal, r->Size().x);
      knob->SetSizeWithCurrentAnchors(RectAxis::Vertical, r->Size().y);
    }
    return;
  }
  const Image* source = state ? rightImage.Get() : leftImage.Get();
  if (source) buttonImage->sprite = source->sprite;
  // One edge length serves both axes, so the knob is square again after an external image's size.
  if (knob && _size > 0) {
    knob->SetSizeWithCurrentAnchors(RectAxis::Horizontal, _size);
    knob->SetSizeWithCurrentAnchors(RectAxis::Vertical, _size);
  }
}

// Nulls for both return the knob to its own sprite and, over the next steps, its own position.
void Switcher::SetExternal(RectTransform* rectTransform, Image* image) {
  externalTransform = rectTransform;
  externalImage = image;
  UpdateButton();
}

void Switcher::SwapState() {
  state = !state;
  UpdateButton();
  // State and sprite are already updated here, so handlers that read the switch see the new value.
  onChangeState.Invoke(state);
  ScreenFeedback::PlaySound(ScreenSound::SwipeWindow);
}

bool Switcher::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "SwapState") {
    SwapState();
    return true;
  }
  return Component::OnMessage(method, argument);
}

}  // namespace df
