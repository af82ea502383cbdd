#pragma once
// The sound asset, "Settings/AudioSettings": which clips each sound type plays and how loud,
// played through a pool of sources in rotation on a persistent "AudioSource" object, honouring
// the player's sound setting. A sound plays until its source comes round again, 15 sounds later.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "gameplay/SoundTypes.h"

namespace df {

class GameObject;

/// One authored entry: the clips of a sound type (one picked at random per play) and its volume.
struct SoundSetting {
  SoundTypes soundTypes = SoundTypes::TapButton;
  std::vector<std::shared_ptr<const AudioClip>> clips;
  float volume = 1;

  /// Plays one of the clips on AudioSettings::currentAudioSource.
  void Play() const;

  static void Describe(Fields<SoundSetting>& f);
};

class AudioSettings : public ConfigAsset<AudioSettings> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/AudioSettings";
  static constexpr int MaxAudioSourceCount = 15;

  /// The prepared asset, loaded on first use (an empty one, logged, when the file is missing).
  static AudioSettings& Instance();
  /// Drops the asset and its pool (tests; a changed assets folder).
  static void ResetInstance();
  /// Uses these entries as the asset (tests); prepares it as a load would.
  static void SetInstance(std::shared_ptr<AudioSettings> settings);

  /// Plays one effect of `soundType` unless the player's sound is off, on `audioSource` when
  /// given, else on the next source of the pool. A type without an entry or without clips plays
  /// nothing (logged once per type).
  static void PlaySound(SoundTypes soundType, AudioSource* audioSource = nullptr);

  /// The source the last sound started on.
  static Ref<AudioSource> currentAudioSource;

  std::vector<SoundSetting> soundSettings;

  /// Rotation position in the pool (the last source used).
  int currentAudioSourceIndex() const { return _currentAudioSourceIndex; }
  /// The pool; recreated when an engine reset took its object.
  const std::vector<Ref<AudioSource>>& universalAudioSource();

  static void Describe(Fields<AudioSettings>& f);

 private:
  void Prepare();
  void CreatePool();
  void Play(SoundTypes soundType, AudioSource* audioSource);

  int _currentAudioSourceIndex = 0;
  std::vector<Ref<AudioSource>> _universalAudioSource;
  Ref<GameObject> _poolObject;
  std::map<SoundTypes, const SoundSetting*> _soundSettingsDict;
  std::set<SoundTypes> _reported;  // types already logged as unplayable
  bool _prepared = false;
};

}  // namespace df
