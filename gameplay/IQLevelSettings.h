#pragma once
// The IQ rank table, "Settings/IQLevelSettings": one entry per rank, lowest first, and the
// shared text keys the rank screens format. Loaded on first use and kept for the process.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"

namespace df {

/// Base of the items a scrolling list shows (no fields of its own).
struct AbstractScrollableItemData {
  virtual ~AbstractScrollableItemData() = default;
};

/// One IQ rank.
struct IQLevelData : AbstractScrollableItemData {
  /// Position of the rank in the list, 0-based; written when the list is loaded.
  int32_t levelIdx = 0;
  /// Text key of the rank number format ({0} = levelIdx + 1); written when the list is loaded.
  std::string levelNumberText;
  /// Text key of the rank's name.
  std::string levelName;
  /// The rank holds once completed levels + 1 reach this level number.
  int32_t requirementLevelNumber = 0;
  /// Text key of the description format ({0} = requirementLevelNumber); written when loaded.
  std::string levelDescription;
  /// Text key of the requirement format ({0} = requirementLevelNumber); written when loaded.
  std::string levelRequirement;
  /// Picture asset path of the rank.
  std::string levelSprite;

  static void Describe(Fields<IQLevelData>& f);
};

class IQLevelSettings : public ConfigAsset<IQLevelSettings> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/IQLevelSettings";

  std::string levelNumberText;
  std::string levelDescriptionText;
  std::string levelRequirementText;
  std::string levelsToNextIQLevelText;
  std::vector<IQLevelData> data;

  static void Describe(Fields<IQLevelSettings>& f);

 private:
};

}  // namespace df
