#pragma once
// Plays one clip at a time. Enabling the source (or activating its object) plays the clip when
// playOnAwake is set; disabling, deactivating or destroying it stops the sound. Volume and mute
// apply at once to the sound playing; a muted source keeps playing, silently.
//
// JSON: { "type": "AudioSource", "clip": "Sounds/Music", "volume": 0.6, "loop": true,
//         "playOnAwake": true, "mute": false }
#include <memory>

#include "engine/assets/Fields.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace df {

class AudioSource : public Component {
 public:
  /// Play the clip whenever the source becomes enabled (default on, as for a new source).
  bool playOnAwake = true;

  const std::shared_ptr<const AudioClip>& clip() const { return _clip; }
  /// Takes effect at the next Play.
  void SetClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }
  float volume() const { return _volume; }
  /// 0..1 (clamped).
  void SetVolume(float v);
  bool loop() const { return _loop; }
  /// Takes effect at the next Play.
  void SetLoop(bool v) { _loop = v; }
  bool mute() const { return _mute; }
  void SetMute(bool v);

  /// Starts the clip from its beginning, cutting off what this source was playing. Refused
  /// (logged) while the source is disabled or its object inactive.
  void Play();
  void Stop();
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Fields<AudioSource>& f);

 private:
  std::shared_ptr<const AudioClip> _clip;
  float _volume = 1;
  bool _loop = false;
  bool _mute = false;
  VoiceId _voice = 0;
};

}  // namespace df
