#pragma once
// The pencil's trail: plays the particle system while the pencil moves and for nonActiveTimer
// seconds after it stops. Unlike the sound it does not look at the pencil's visibility.
#include "engine/anim/ParticleSystem.h"
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace df {

class PencilDrawParticle : public Component {
 public:
  Ref<ParticleSystem> drawParticle;
  float nonActiveTimer = 0.25f;

  /// Seconds left before the trail stops.
  float activeTime() const { return _activeTime; }

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Describe(Fields<PencilDrawParticle>& f);

 private:
  Vec2 _currentPosition{};
  Vec2 _previousPosition{};
  float _activeTime = 0;
};

}  // namespace df
