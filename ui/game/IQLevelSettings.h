#pragma once
// "Settings/IQLevelSettings": the IQ ranks in order (entry 0 is the starting rank) and the text
// keys every rank shares. Loaded on first use.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"
#include "ui/game/AbstractScrollable.h"

namespace df {

/// One rank.
class IQLevelData : public AbstractScrollableItemData {
 public:
  /// Position in the list, 0-based (written when the list is loaded).
  int32_t levelIdx = 0;
  /// Key of the rank number's format, {0} = levelIdx + 1 (copied from the shared key).
  std::string levelNumberText;
  /// Key of the rank's name.
  std::string levelName;
  /// The rank holds once completed + 1 >= this level number.
  int32_t requirementLevelNumber = 0;
  /// Keys of the description and requirement formats, {0} = requirementLevelNumber (copied).
  std::string levelDescription;
  std::string levelRequirement;
  /// Picture of the rank.
  std::string levelSprite;

  static void Describe(Fields<IQLevelData>& f) {
    f("levelIdx", &IQLevelData::levelIdx)("levelNumberText", &IQLevelData::levelNumberText)(
        "levelName", &IQLevelData::levelName)("requirementLevelNumber", &IQLevelData::requirementLevelNumber)(
        "levelDescription", &IQLevelData::levelDescription)("levelRequirement", &IQLevelData::levelRequirement)(
        "levelSprite", &IQLevelData::levelSprite);
  }
};

class IQLevelSettings : public ConfigAsset<IQLevelSettings> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/IQLevelSettings";

  std::vector<IQLevelData> data;
  std::string levelNumberText;
  std::string levelDescriptionText;
  std::string levelRequirementText;
  std::string levelsToNextIQLevelText;

  static void Describe(Fields<IQLevelSettings>& f) {
    f("data", &IQLevelSettings::data)("levelNumberText", &IQLevelSettings::levelNumberText)(
        "levelDescriptionText", &IQLevelSettings::levelDescriptionText)(
        "levelRequirementText", &IQLevelSettings::levelRequirementText)(
        "levelsToNextIQLevelText", &IQLevelSettings::levelsToNextIQLevelText);
  }
};

}  // namespace df
