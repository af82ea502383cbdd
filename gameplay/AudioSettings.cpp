/*
 * Turns a sound type into a clip playing on a source. PlaySound checks the player's setting,
 * Instance loads and prepares the asset on first use, and Play finds the type's entry and a
 * source. The source travels to SoundSetting::Play through the static currentAudioSource, so it
 * has to be set before that call.
 */
#include "gameplay/AudioSettings.h"

#include <charconv>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "gameplay/GameFlowBackend.h"

namespace df {

Ref<AudioSource> AudioSettings::currentAudioSource;

namespace {
// Shortest text that reads back as the same float: 1 -> "1", 0.8 -> "0.8".
std::string FloatText(float v) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is built up to r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

void SoundSetting::Describe(Fields<SoundSetting>& f) {
  f("soundTypes", &SoundSetting::soundTypes)("clips", &SoundSetting::clips)("volume", &SoundSetting::volume);
}

void SoundSetting::Play() const {
  AudioSource* source = AudioSettings::currentAudioSource.Get();
  if (!source || clips.empty()) return;
  const int32_t i = Random::Range(0, static_cast<int32_t>(clips.size()));
  source->SetClip(clips[static_cast<size_t>(i)]);
  source->SetVolume(volume);
  source->Play();
  Log::Info(std::string("Play sound = ") + SoundTypeName(soundTypes) + " volume = " + FloatText(volume));
}

void AudioSettings::Describe(Fields<AudioSettings>& f) { f("soundSettings", &AudioSettings::soundSettings); }

AudioSettings& AudioSettings::Instance() {
  AudioSettings* a = ConfigAsset::Instance();
  if (!a) {
    Log::Error(std::string("AudioSettings: no '") + SETTINGS_ASSET_PATH + "'; the game plays no sound effects");
    // The empty asset is kept as the instance, so later calls find it and the error is not
    // repeated until a reset.
    ConfigAsset::SetInstance(std::make_shared<AudioSettings>());
    a = ConfigAsset::Instance();
  }
  // Also catches an asset handed in through SetInstance, which is stored unprepared.
  if (!a->_prepared) a->Prepare();
  return *a;
}

void AudioSettings::ResetInstance() {
  // Goes first: the pool object outlives scene loads, and its reference is lost with the asset.
  if (auto& slot = Slot(); slot && slot->_poolObject) GameObject::Destroy(slot->_poolObject.Get());
  ConfigAsset::ResetInstance();
  currentAudioSource.Reset();
}

void AudioSettings::SetInstance(std::shared_ptr<AudioSettings> settings) {
  ResetInstance();
  ConfigAsset::SetInstance(std::move(settings));
}

void AudioSettings::Prepare() {
  _prepared = true;
  CreatePool();
  _soundSettingsDict.clear();
  for (const auto& s : soundSettings) {
    // The lookup points into soundSettings, so that vector must not grow or be reassigned after
    // this.
    if (!_soundSettingsDict.emplace(s.soundTypes, &s).second)
      Log::Error(std::string("AudioSettings: a second entry for ") + SoundTypeName(s.soundTypes) +
                 " is ignored; the first one plays");
  }
}

void AudioSettings::CreatePool() {
  auto* obj = GameObject::Create("AudioSource");
  obj->DontDestroyOnLoad();
  _universalAudioSource.clear();
  for (int i = 0; i < MaxAudioSourceCount; ++i) {
    auto* src = obj->AddComponent<AudioSource>();
    src->SetLoop(false);
    src->playOnAwake = false;
    _universalAudioSource.emplace_back(src);
  }
  _poolObject.Reset(obj);
}

const std::vector<Ref<AudioSource>>& AudioSettings::universalAudioSource() {
  // The sources sit on the pool object, so when it is gone their references are stale and all are
  // made anew.
  if (!_poolObject) CreatePool();
  return _universalAudioSource;
}

void AudioSettings::PlaySound(SoundTypes soundType, AudioSource* audioSource) {
  if (!GameFlowBackend::Current().IsSound()) return;
  Instance().Play(soundType, audioSource);
}

void AudioSettings::Play(SoundTypes soundType, AudioSource* audioSource) {
  auto it = _soundSettingsDict.find(soundType);
  if (it == _soundSettingsDict.end() || it->second->clips.empty()) {
    if (_reported.insert(soundType).second)
      Log::Error(std::string("AudioSettings: ") + SoundTypeName(soundType) +
                 (it == _soundSettingsDict.end() ? " has no entry" : " has no clips") + "; it plays nothing");
    return;
  }
  const auto& pool = universalAudioSource();
  // Steps before use: from 0 the first sound takes source 1, and after 14 comes 0. A caller's own
  // source moves the position on too.
  _currentAudioSourceIndex = (_currentAudioSourceIndex + 1) % MaxAudioSourceCount;
  currentAudioSource.Reset(audioSource ? audioSource : pool[static_cast<size_t>(_currentAudioSourceIndex)].Get());
  it->second->Play();
}

}  // namespace df
