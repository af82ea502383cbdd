#pragma once
// A popup (or window) that opens and closes with motion: each time its object becomes active, its
// shroud (the object's own graphic) fades in and its panel grows from a little smaller while it
// fades in, with a slight overshoot; when it closes, its last look fades and shrinks for a moment
// (Afterimage). The popup is open and usable from its first frame and closed from the frame it
// closes: motion never delays either. With motion off it simply appears and goes.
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
  /// A popup closed on its own leaves a short closing look behind (Afterimage).
  void OnDisable() override;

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
