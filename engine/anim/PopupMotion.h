#pragma once
// A popup (or window) that opens with motion: each time its object becomes active, its shroud
// (the object's own graphic) fades in and its panel grows from a little smaller while it fades
// in, with a slight overshoot. The popup is open and usable from its first frame; with motion
// off it simply appears. Nothing here delays closing: a closed popup is gone at once.
#include <string>

#include "engine/anim/Motion.h"
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class PopupMotion : public Component {
 public:
  /// The child that scales (as in FindChild); empty: the whole object (a window without a shroud).
  std::string panel = "Panel";
  /// The share of its size the panel starts from.
  float fromScale = Motion::OPEN_SCALE;
  /// Seconds of the opening.
  float openTime = Motion::OPEN_TIME;

  /// Plays the opening from its start (called on every activation).
  void Open();

  void Awake() override;
  void OnEnable() override { Open(); }

  static void Describe(Fields<PopupMotion>& f) {
    f("panel", &PopupMotion::panel)("fromScale", &PopupMotion::fromScale)("openTime", &PopupMotion::openTime);
  }

 private:
  GameObject* Panel() const;
  Vec3 _panelRest{1, 1, 1};
  /// The shroud's resting opacity (its CanvasGroup's or its colour's), or below 0 for no shroud.
  float _shroudRest = -1;
  bool _ready = false;
};

}  // namespace df
