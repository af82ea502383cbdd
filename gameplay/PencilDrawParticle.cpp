/*
 * Starts and stops the particle system from a countdown that movement refills and standing still
 * drains. Update compares the new position with the one LateUpdate stored in the previous frame.
 */
#include "gameplay/PencilDrawParticle.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "gameplay/PencilDrawSound.h"

namespace df {

DF_REGISTER_COMPONENT(PencilDrawParticle);

void PencilDrawParticle::Describe(Fields<PencilDrawParticle>& f) {
  f("drawParticle", &PencilDrawParticle::drawParticle)("nonActiveTimer", &PencilDrawParticle::nonActiveTimer);
}

void PencilDrawParticle::Start() {
  _currentPosition = gameObject()->WorldPosition().xy();
  _previousPosition = _currentPosition;
  // Starting with a full timer lets the trail play briefly even before the pencil first moves.
  _activeTime = nonActiveTimer;
}

void PencilDrawParticle::Update() {
  if (!drawParticle) return;
  _currentPosition = gameObject()->WorldPosition().xy();
  if (PencilStandsStill(_currentPosition, _previousPosition)) _activeTime -= Time::deltaTime;
  else _activeTime = nonActiveTimer;
  // The slack absorbs the tiny remainder that repeated float subtraction can leave above zero.
  if (_activeTime <= STANDSTILL_SLACK) {
    if (drawParticle->isPlaying()) drawParticle->Stop();
  } else if (!drawParticle->isPlaying()) {
    drawParticle->Play();
  }
}

void PencilDrawParticle::LateUpdate() { _previousPosition = _currentPosition; }

}  // namespace df
