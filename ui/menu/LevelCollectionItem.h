#pragma once
// One level button of the level list: number, icon of a completed level, completed mark and
// time, open, current, locked and error looks, and the tap rule. Button call bound in the
// scene: "OnLoadLevelButtonClicked".
#include <cstdint>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "ui/menu/LevelCollectionData.h"

namespace df {

class GameObject;
class RawImage;
class Text;

class LevelCollectionItem : public Component {
 public:
  /// Key of the text on the button after the last level.
  static constexpr const char* COMING_SOON_KEY = "level_coming_soon";
  static constexpr const char* ICON_PATH_FORMAT = "LevelIcons/Level{0:0000}";

  Ref<Text> levelNumberText;
  Ref<Text> levelNumberTextSmall;
  Ref<Text> timerText;
  Ref<GameObject> levelComplete;
  Ref<GameObject> activeObject;
  Ref<GameObject> deActiveObject;
  Ref<GameObject> current;
  Ref<GameObject> error;
  /// The mark of a level passed by a skip.
  Ref<GameObject> skipped;
  Ref<Text> errorText;
  Ref<RawImage> levelIconImage;

  /// Fills the button from `d`; null hides every part of it.
  void SetData(const LevelCollectionData* d);
  void OnLoadLevelButtonClicked();
  /// Hides the nearest level list popup above the button.
  void CloseLevelListWidget();
  int32_t Level() const { return _level; }

  /// The player's records as the rules see them now.
  static LevelListFacts CurrentFacts();

  void OnEnable() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;
  static void Describe(Fields<LevelCollectionItem>& f);

 private:
  int32_t _level = 0;
};

}  // namespace df
