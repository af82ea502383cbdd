/*
 * Holds the single shared settings object and pairs a text name with each member that Describe
 * lists. Instance loads the object only when none is held, so one put in place by SetInstance is
 * used instead of the asset.
 */
#include "gameplay/IQLevelSettings.h"

#include "engine/assets/Assets.h"

namespace df {

std::shared_ptr<IQLevelSettings> IQLevelSettings::_instance;

void IQLevelData::Describe(Fields<IQLevelData>& f) {
  f("levelIdx", &IQLevelData::levelIdx)("levelNumberText", &IQLevelData::levelNumberText)(
      "levelName", &IQLevelData::levelName)("requirementLevelNumber", &IQLevelData::requirementLevelNumber)(
      "levelDescription", &IQLevelData::levelDescription)("levelRequirement", &IQLevelData::levelRequirement)(
      "levelSprite", &IQLevelData::levelSprite);
}

void IQLevelSettings::Describe(Fields<IQLevelSettings>& f) {
  f("levelNumberText", &IQLevelSettings::levelNumberText)("levelDescriptionText", &IQLevelSettings::levelDescriptionText)(
      "levelRequirementText", &IQLevelSettings::levelRequirementText)(
      "levelsToNextIQLevelText", &IQLevelSettings::levelsToNextIQLevelText)("data", &IQLevelSettings::data);
}

IQLevelSettings* IQLevelSettings::Instance() {
  if (!_instance) _instance = Assets::LoadObject<IQLevelSettings>(SETTINGS_ASSET_PATH);
  return _instance.get();
}

// Instance hands out a raw pointer, which dangles after this unless another shared_ptr still owns
// the object.
void IQLevelSettings::ResetInstance() { _instance.reset(); }
// Passing null has the same effect as ResetInstance.
void IQLevelSettings::SetInstance(std::shared_ptr<IQLevelSettings> settings) { _instance = std::move(settings); }

}  // namespace df
