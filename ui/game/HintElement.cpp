/*
 * Follows the finger's squared pixel distance to the point from frame to frame, so the limits 25
 * and 225 stand for 5 and 15 pixels.
 */
#include "ui/game/HintElement.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(HintElement);

void HintElement::Update() {
  GameObject* ring = animationRing.Get();
  if (Input::TouchCount() == 0 && !Input::GetMouseButton(0)) {
    if (ring && ring->activeSelf()) ring->SetActive(false);
    _ready = false;
    return;
  }
  if (ring && ring->activeSelf()) return;
  const Vec2 point = Camera::Main().WorldToScreenPoint(gameObject()->WorldPosition());
  const Vec2 d = Input::MousePosition() - point;
  const float sqr = d.x * d.x + d.y * d.y;
  if (_ready) {
    // Squared distances of 200, 90, 40, 60 arm the point at 200 and fire it at 60, because 60
    // exceeds the previous 40.
    if (sqr < 25 || sqr > _lastSqrDist) {
      if (ring) ring->SetActive(true);
      ScreenFeedback::Vibrate();
    }
  } else if (sqr < 225) {
    _ready = true;
  }
  _lastSqrDist = sqr;
}

}  // namespace df
