#pragma once
// The start screen: the player's IQ rank (picture, number, name, levels to the next rank), the
// key count, and the buttons for play, the level list, the rank list, settings and the daily
// reward. The first time it starts it offers the daily reward; a player who has never won a
// level goes straight into play when that popup closes. No game rules of its own.
//
// Button calls bound in the scene are the handler names below (StartGame, ...).
#include <cstdint>
#include <string>

#include "engine/assets/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/ScopedConnection.h"
#include "ui/game/BaseWindow.h"

namespace df {

class DailyRewardWidget;
class GameWindowAnimation;
class IQLevelPresenter;

class MenuWindow : public BaseWindow {
 public:
  Ref<GameObject> levelListWidget;
  Ref<GameObject> iqLevelListWidget;
  Ref<DailyRewardWidget> dailyRewardWidget;
  /// Optional notice that an advert is not ready.
  Ref<GameObject> adNotReadyWidget;
  Ref<Image> currentLevelImage;
  Ref<Text> currentLevelNumber;
  Ref<Text> currentLevelName;
  Ref<Text> nextLevelRequired;
  /// Play caption; carries a LocalizedItem.
  Ref<Text> playText;
  Ref<IQLevelPresenter> iQLevelPresenter;
  /// Toggled together with the rank list and the daily reward popup.
  Ref<GameObject> hintIcon;
  Ref<GameWindowAnimation> hintAnimation;
  Ref<Text> keyCountText;

  /// Into play on the game window (tap sound when `sound`).
  void StartGame(bool sound);
  void OnButtonShowLevelsClicked();
  void OnButtonSettings();
  void OnButtonShowIQLevelsClicked();
  void OnButtonDailyReward();
  void OnAdNotReadyWidget();
  /// Keys granted on the menu: stored at once, then a key flies to the counter.
  void OnKeyAdded(int32_t amount);
  /// End of a flying key: the counter catches up.
  void AddKey(int32_t amount);

  void DisableLevelWidget();
  void OnKeyChangeCount();
  void OnDailyRewardClose();
  /// Fills the rank panel from the presenter.
  void SetupCurrentLevel();

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<MenuWindow>& f);

 private:
  ScopedConnection _events;
  int32_t _keysInFlight = 0;
};

/// Holds the menu's key counter object; Texts() finds its label.
class MenuData : public Component {
 public:
  Ref<GameObject> keys;
  std::vector<Text*> Texts() const;
  static void Describe(Fields<MenuData>& f) { f("keys", &MenuData::keys); }
};

/// Puts the old menu picture on `image` at its native size when it starts.
class NewMenuSpriteChanger : public Component {
 public:
  Ref<Image> image;
  std::string newMenuSprite;
  std::string oldSprite;
  void Start() override;
  static void Describe(Fields<NewMenuSpriteChanger>& f) {
    f("image", &NewMenuSpriteChanger::image)("newMenuSprite", &NewMenuSpriteChanger::newMenuSprite)(
        "oldSprite", &NewMenuSpriteChanger::oldSprite);
  }
};

}  // namespace df
