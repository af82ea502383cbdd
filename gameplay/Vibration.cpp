/*
 * Plays the haptic feedback, gated by the vibration setting of the current backend.
 */
#include "gameplay/Vibration.h"

#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameSettings.h"
#include "platform/Haptics.h"
#include "platform/Platform.h"

namespace df::Vibration {

void Feedback() {
  const GameSettings defaults;
  const GameSettings* s = GameSettings::Instance();
  // The local defaults supply duration and amplitude while no settings instance exists.
  if (!s) s = &defaults;
  if (!GameFlowBackend::Current().IsVibration()) return;
  Platform::Haptics().Vibrate(s->vibrationDuration, s->vibrationAmplitude);
  Platform::Haptics().LightImpact();
}

}  // namespace df::Vibration
