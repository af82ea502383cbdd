/*
 * Drives the audio source from a countdown that movement refills and standing still drains, while
 * a hidden pencil stops it at once. Muting is separate: the switch event changes only the mute,
 * and the countdown runs on.
 */
#include "gameplay/PencilDrawSound.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "gameplay/GameFlowBackend.h"

namespace df {

DF_REGISTER_COMPONENT(PencilDrawSound);

std::function<Event<bool>*()> PencilDrawSound::findSoundSwitch;

bool PencilStandsStill(Vec2 current, Vec2 previous) {
  const Vec2 d = current - previous;
  // Compares squares and so needs no root: 1e-10 corresponds to a distance of 1e-5.
  return d.x * d.x + d.y * d.y < 1e-10f;
}

void PencilDrawSound::Describe(Fields<PencilDrawSound>& f) {
  f("pensilImage", &PencilDrawSound::pensilImage)("source", &PencilDrawSound::source)(
      "minimalMoveTime", &PencilDrawSound::minimalMoveTime);
}

void PencilDrawSound::Start() {
  if (findSoundSwitch)
    if (auto* e = findSoundSwitch()) {
      e->Add(this, &PencilDrawSound::OnSoundSwitchChanged);
      _subscribed = true;
    }
  if (source) {
    source->playOnAwake = true;
    source->SetMute(!GameFlowBackend::Current().IsSound());
  }
  _currentPosition = gameObject()->WorldPosition().xy();
  _previousPosition = _currentPosition;
  _movingTime = minimalMoveTime;
}

void PencilDrawSound::Update() {
  if (!source) return;
  // Returning here freezes both position and timer, so a pencil that moved while hidden counts as
  // moving when it shows again.
  if (!pensilImage || pensilImage->color.a == 0) {
    if (source->isPlaying()) source->Stop();
    return;
  }
  _currentPosition = gameObject()->WorldPosition().xy();
  if (PencilStandsStill(_currentPosition, _previousPosition)) _movingTime -= Time::deltaTime;
  else _movingTime = minimalMoveTime;
  if (_movingTime <= STANDSTILL_SLACK) {
    if (source->isPlaying()) source->Stop();
  } else if (!source->isPlaying()) {
    source->Play();
  }
}

void PencilDrawSound::LateUpdate() { _previousPosition = _currentPosition; }

void PencilDrawSound::OnSoundSwitchChanged(bool state) {
  if (source) source->SetMute(!state);
}

void PencilDrawSound::OnEnable() {
  // Begins silent; the next Update plays the source again if the pencil shows and time is left.
  if (source) source->Stop();
}

void PencilDrawSound::OnDisable() {
  if (source) source->Stop();
}

void PencilDrawSound::OnDestroy() {
  if (!_subscribed || !findSoundSwitch) return;
  // The locator is asked again because the event may no longer exist; no pointer to it is kept.
  if (auto* e = findSoundSwitch()) e->Remove(this, &PencilDrawSound::OnSoundSwitchChanged);
}

}  // namespace df
