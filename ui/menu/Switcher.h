#pragma once
// A two-state switch: a knob that slides between a left (off) and a right (on) position, its
// sprite following the state and the background tinted by how far the knob has travelled.
// A tap (SwapState) flips it and tells onChangeState; setting `state` from code tells no one.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace df {

class Image;
class RectTransform;

class Switcher : public Component {
 public:
  /// The knob's off (left) and on (right) positions.
  Ref<RectTransform> leftTransform;
  Ref<RectTransform> rightTransform;
  /// The knob.
  Ref<RectTransform> buttonTransform;
  /// A foreign target the knob moves to instead of its own positions; none most of the time.
  Ref<RectTransform> externalTransform;
  /// Their sprites are the knob's sprite when off and when on.
  Ref<Image> leftImage;
  Ref<Image> rightImage;
  Ref<Image> buttonImage;
  /// Sprite and size of the knob while a foreign target is set.
  Ref<Image> externalImage;
  /// Knob speed, UI units per second.
  float switchSpeed = 500;
  /// False: the switch shows off each time it becomes active, until someone sets `state`.
  bool notUseDefaultState = false;
  /// Off (false, left) or on (true, right).
  bool state = false;
  /// The next step puts the knob in place at once.
  bool instantStateChange = false;
  /// Tint the background from leftColor to rightColor by the knob's position.
  bool useColor = false;
  Color leftColor = Color::White();
  Color rightColor = Color::White();

  /// Raised with the new state when the player flips the switch.
  Event<bool> onChangeState;

  /// Flips the state, updates the knob, tells onChangeState and plays the switch sound.
  void SwapState();
  /// The knob's sprite and size for the current state (or the foreign target's).
  void UpdateButton();
  void SetExternal(RectTransform* rectTransform, Image* image);
  /// One frame of knob movement and tint (also run once by the settings window on show).
  void Step(float deltaTime);

  /// Distance between the two positions, and of the knob from the left one (last step).
  float Distance() const { return _distance; }
  float DistanceToLeft() const { return _distanceToLeft; }

  void OnEnable() override;
  void Update() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<Switcher>& f);

 private:
  Vec3 TargetLocalPosition() const;

  float _distance = 0;
  float _distanceToLeft = 0;
  Ref<Image> _backgroundImage;
  /// Knob edge length; the knob image's width when not set.
  float _size = 0;
};

}  // namespace df
