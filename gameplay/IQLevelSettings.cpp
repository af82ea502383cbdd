/*
 * Binds the JSON names of the IQ rank table and of its rank entries to their members; a name
 * changed here must be changed in the asset too.
 */
#include "gameplay/IQLevelSettings.h"

#include "engine/assets/Assets.h"

namespace df {

void IQLevelData::Describe(Fields<IQLevelData>& f) {
  f("levelIdx", &IQLevelData::levelIdx)("levelNumberText", &IQLevelData::levelNumberText)(
      "levelName", &IQLevelData::levelName)("requirementLevelNumber", &IQLevelData::requirementLevelNumber)(
      "levelDescription", &IQLevelData::levelDescription)("levelRequirement", &IQLevelData::levelRequirement)(
      "levelSprite", &IQLevelData::levelSprite);
}

// This levelNumberText belongs to the whole table; IQLevelData binds one per rank.
void IQLevelSettings::Describe(Fields<IQLevelSettings>& f) {
  f("levelNumberText", &IQLevelSettings::levelNumberText)("levelDescriptionText", &IQLevelSettings::levelDescriptionText)(
      "levelRequirementText", &IQLevelSettings::levelRequirementText)(
      "levelsToNextIQLevelText", &IQLevelSettings::levelsToNextIQLevelText)("data", &IQLevelSettings::data);
}

}  // namespace df
