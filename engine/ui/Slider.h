#pragma once
// A value between minValue and maxValue, shown by stretching the fill rectangle across the
// slider, and set by pressing or dragging along it while interactable. Code sets it with
// SetValue (raises onValueChanged when the value changes) or SetValueWithoutNotify.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace df {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct EnumNames<SliderDirection> {
  static constexpr const char* const values[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
  static constexpr const char* const* names = values;
  static constexpr int count = 4;
};

class Slider : public Selectable {
 public:
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// The rectangle stretched by the value (its anchors follow the normalised value).
  Ref<RectTransform> fillRect;

  Event<float> onValueChanged;
  /// Handlers bound in the scene file (JSON "onValueChanged"); an empty argument passes the value as text.
  std::vector<PersistentCall> onValueChangedCalls;

  float value() const { return _value; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// The value mapped to 0..1.
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  void Awake() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

  static void Describe(Fields<Slider>& f);

 private:
  float Clamp(float v) const;
  void UpdateVisuals();
  void FollowPointer(const PointerEventData& e);
  float _value = 0.f;
};

}  // namespace df
