/*
 * Drives Audio from a component's settings, holding the id of its current voice in _voice, where 0
 * means none.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace df {

DF_REGISTER_COMPONENT(AudioSource);

void AudioSource::Describe(Fields<AudioSource>& f) {
  f("clip", &AudioSource::_clip)("volume", &AudioSource::_volume)("loop", &AudioSource::_loop)(
      "playOnAwake", &AudioSource::playOnAwake)("mute", &AudioSource::_mute);
}

void AudioSource::SetVolume(float v) {
  _volume = std::clamp(v, 0.f, 1.f);
  // The voice may have finished already; Audio::SetVolume ignores such an id.
  if (_voice) Audio::SetVolume(_voice, _volume, _mute);
}

void AudioSource::SetMute(bool v) {
  _mute = v;
  if (_voice) Audio::SetVolume(_voice, _volume, _mute);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Error("AudioSource on '" + gameObject()->name + "': cannot play while disabled or inactive");
    return;
  }
  // Comes before the clip check, so Play with no clip still silences the previous sound.
  Stop();
  if (!_clip) return;
  // Clamped again because JSON fields are bound straight to _volume, bypassing SetVolume.
  _voice = Audio::Play(_clip, std::clamp(_volume, 0.f, 1.f), _loop, _mute, gameObject()->name);
}

void AudioSource::Stop() {
  if (!_voice) return;
  Audio::Stop(_voice);
  _voice = 0;
}

bool AudioSource::isPlaying() const { return _voice && Audio::IsPlaying(_voice); }

void AudioSource::OnEnable() {
  if (playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace df
