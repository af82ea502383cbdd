#pragma once
// The rank-up popup: the new rank's picture, number and name, how many levels the next one
// needs, and a shower of confetti. While it is up, the rank picture and number it covers are
// hidden; closing it shows them again.
#include "engine/assets/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class GameObject;
class IQLevelPresenter;

class IQLevelPopup : public Component {
 public:
  Ref<Image> iqLevelImage;
  Ref<Image> popUpImage;
  Ref<Text> iqLevelNumber;
  Ref<Text> popUpLevelText;
  Ref<Text> popUpNewLevelNumber;
  Ref<Text> nextLevelRequired;
  Ref<GameObject> popUp;
  Ref<GameObject> winnerParticleSystem;

  /// Fills both looks from the player's current rank.
  void ChangeResultData(const IQLevelPresenter& presenter);
  /// Shows the popup until DisablePopup (or a tap on its close control).
  static Routine ShowPopup(Ref<IQLevelPopup> self);
  void DisablePopup();
  bool PopUpEnabled() const { return _popUpEnabled; }
  int CurrentLevelIdx() const { return _currentLevelIdx; }

  void OnEnable() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<IQLevelPopup>& f) {
    f("iqLevelImage", &IQLevelPopup::iqLevelImage)("popUpImage", &IQLevelPopup::popUpImage)(
        "iqLevelNumber", &IQLevelPopup::iqLevelNumber)("popUpLevelText", &IQLevelPopup::popUpLevelText)(
        "popUpNewLevelNumber", &IQLevelPopup::popUpNewLevelNumber)("nextLevelRequired", &IQLevelPopup::nextLevelRequired)(
        "popUp", &IQLevelPopup::popUp)("winnerParticleSystem", &IQLevelPopup::winnerParticleSystem);
  }

 private:
  bool _popUpEnabled = false;
  int _currentLevelIdx = 0;
};

}  // namespace df
