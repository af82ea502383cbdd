#pragma once
// Touch feedback on a hint point: while the player presses, a finger that comes within 15
// pixels arms the point, and the point fires (ring shown, a short vibration) once the finger
// is within 5 pixels or starts to move away after its closest approach. One pulse per press;
// lifting the finger hides the ring and disarms the point.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace df {

class GameObject;

class HintElement : public Component {
 public:
  Ref<GameObject> animationRing;

  bool Ready() const { return _ready; }

  void Update() override;

  static void Describe(Fields<HintElement>& f) { f("animationRing", &HintElement::animationRing); }

 private:
  bool _ready = false;
  float _lastSqrDist = 0;
};

}  // namespace df
