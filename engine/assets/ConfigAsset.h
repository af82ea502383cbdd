#pragma once
// A settings asset read from JSON, loaded on first use and kept for the process (until the
// world is reset). T names its file and lists its fields:
//
//   class AudioSettings : public ConfigAsset<AudioSettings> {
//    public:
//     static constexpr const char* SETTINGS_ASSET_PATH = "Settings/AudioSettings";
//     float musicVolume = 1;
//     static void Describe(Fields<AudioSettings>& f);
//   };
#include <memory>
#include <typeinfo>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"

namespace df {

template <class T>
class ConfigAsset {
 public:
  /// The cached asset; loads it on first use and retries while it is missing (null then).
  static T* Instance() {
    auto& slot = Slot();
    if (!slot) slot = Assets::LoadObject<T>(T::SETTINGS_ASSET_PATH);
    return slot.get();
  }
  /// Drops the cached asset; the next Instance() reads the file again.
  static void ResetInstance() { Slot().reset(); }
  /// Uses this object as the asset (tests).
  static void SetInstance(std::shared_ptr<T> settings) { Slot() = std::move(settings); }

 protected:
  /// The cache; joins the world the first time it is reached.
  static std::shared_ptr<T>& Slot() {
    static std::shared_ptr<T> slot;
    static const bool joined = (World::AddPart(T::SETTINGS_ASSET_PATH, WorldStage::Engine, &ResetInstance), true);
    (void)joined;
    return slot;
  }
};

}  // namespace df
