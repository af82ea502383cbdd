/*
 * Keeps a number in its range and mirrors it in the anchors of a fill rectangle. Pointer presses
 * and drags become a fraction along the slider, then a value, and end in SetValue, which redraws
 * and notifies only on a change. Awake and SetValueWithoutNotify redraw without notifying.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace df {

DF_REGISTER_COMPONENT(Slider);

void Slider::Describe(Fields<Slider>& f) {
  Selectable::Describe(f);
  f("minValue", &Slider::minValue);
  f("maxValue", &Slider::maxValue);
  f("wholeNumbers", &Slider::wholeNumbers);
  f("direction", &Slider::direction);
  f("fillRect", &Slider::fillRect);
  f("value", &Slider::_value);
  f("onValueChanged", &Slider::onValueChangedCalls);
}

float Slider::Clamp(float v) const {
  // std::clamp needs its bounds in order, so a range given backwards is sorted first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Awake() {
  // Loading writes _value directly, past SetValue, so the range is applied here.
  _value = Clamp(_value);
  UpdateVisuals();
}

void Slider::SetValueWithoutNotify(float v) {
  _value = Clamp(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  float nv = Clamp(v);
  // Compared after clamping and rounding: with whole numbers, a drag from 3.2 to 3.4 stays at 3
  // and notifies nobody.
  if (nv == _value) return;
  _value = nv;
  UpdateVisuals();
  // printf's "%g" without the C library's locale, which may use a decimal comma.
  char buf[32];
  // Six significant digits: 33.333332 becomes "33.3333".
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(_value), std::chars_format::general, 6);
  const std::string text(buf, r.ec == std::errc() ? r.ptr : buf);
  // Looping over a copy lets a handler change the list while it runs.
  auto calls = onValueChangedCalls;
  std::string owner = gameObject() ? gameObject()->name : std::string();
  for (auto& c : calls) c.Invoke(owner, c.argument.empty() ? text : std::string());
  onValueChanged.Invoke(_value);
}

float Slider::NormalizedValue() const {
  // An empty range would divide by zero. A backwards one works: from 10 to 0, the value 5 gives -5
  // / -10 = 0.5.
  if (maxValue == minValue) return 0.f;
  return std::clamp((_value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.f, 1.f)); }

void Slider::UpdateVisuals() {
  RectTransform* fill = fillRect.Get();
  if (!fill) return;
  float t = NormalizedValue();
  // The fill spans from its origin side to the value, across the whole other axis. Its
  // transform holds the position, so it is placed again against the new anchors.
  const Vec2 placed = fill->AnchoredPosition();
  // Both axes are reset first, so no anchor from an earlier direction remains. At 0.25,
  // RightToLeft then spans 0.75 to 1.
  fill->anchorMin = {0, 0};
  fill->anchorMax = {1, 1};
  switch (direction) {
    case SliderDirection::LeftToRight: fill->anchorMax.x = t; break;
    case SliderDirection::RightToLeft: fill->anchorMin.x = 1 - t; break;
    case SliderDirection::BottomToTop: fill->anchorMax.y = t; break;
    case SliderDirection::TopToBottom: fill->anchorMin.y = 1 - t; break;
  }
  fill->SetAnchoredPosition(placed);
}

void Slider::FollowPointer(const PointerEventData& e) {
  // Checked on each move, so a slider disabled in mid-drag stops following.
  if (!IsInteractable()) return;
  auto rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->WorldRect();
  float t = 0;
  switch (direction) {
    // For a rectangle starting at 100 and 200 wide, a pointer at 150 gives 0.25, or 0.75 from the
    // right. Fractions outside 0 to 1 are clamped by SetNormalizedValue.
    case SliderDirection::LeftToRight: t = r.width > 0 ? (e.worldPosition.x - r.x) / r.width : 0; break;
    case SliderDirection::RightToLeft: t = r.width > 0 ? 1 - (e.worldPosition.x - r.x) / r.width : 0; break;
    case SliderDirection::BottomToTop: t = r.height > 0 ? (e.worldPosition.y - r.y) / r.height : 0; break;
    case SliderDirection::TopToBottom: t = r.height > 0 ? 1 - (e.worldPosition.y - r.y) / r.height : 0; break;
  }
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  FollowPointer(e);
}

void Slider::OnDrag(const PointerEventData& e) { FollowPointer(e); }

}  // namespace df
