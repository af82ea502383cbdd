#pragma once
// The settings window: music, sound and vibration switches that write the player's record the
// moment they flip, the contact mail, privacy and agreement links, a back button and a
// rightward swipe that does the same, and a language button that steps through the supported
// languages and stores the choice in the player record (shown only when the build's
// LocaleSettings say so; the shipped build forces its language and hides it).
//
// Button calls bound in the scene are the handler names below (OnButtonBackClicked, ...).
#include <string>

#include "engine/assets/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/ScopedConnection.h"
#include "ui/game/BaseWindow.h"

namespace df {

class GameSettings;
class LocaleService;
class LocalizedItem;
class Switcher;
class UserRecord;
struct Finger;
struct Gesture;

class SettingsWindow : public BaseWindow {
 public:
  Ref<Switcher> musicSwitcher;
  Ref<Switcher> soundSwitcher;
  Ref<Switcher> vibrationSwitcher;
  Ref<GameObject> buttonBack;
  Ref<GameObject> buttonSwitchLanguage;
  /// The information page OpenUrl opens (a deployment setting of the scene).
  std::string infoUrl;
  /// Optional version label; its text gets the application's version as {0}.
  Ref<LocalizedItem> versionText;
  /// The comfort options' panel and its switches (thick line, line colour for colour-blind
  /// eyes, reduced motion, larger touch margin); each is stored the moment it flips.
  Ref<GameObject> optionsPanel;
  Ref<Switcher> thickLineSwitcher;
  Ref<Switcher> lineColorSwitcher;
  Ref<Switcher> reducedMotionSwitcher;
  Ref<Switcher> touchMarginSwitcher;

  void OnButtonBackClicked();
  void OnChangeMusicSwitcherState(bool state);
  void OnChangeSoundSwitcherState(bool state);
  void OnChangeVibrationSwitcherState(bool state);
  void OnButtonContactClicked();
  void OnButtonPrivacyClicked();
  void OnButtonAgreementClicked();
  void OpenUrl();
  void OnButtonSwitchLanguageClicked();
  void OnButtonOptionsClicked();
  void OnButtonOptionsCloseClicked();

  /// Percent-escapes every UTF-8 byte but ASCII letters, digits and - . _ ~ ( ) *; a space is %20.
  static std::string MyEscapeURL(const std::string& url);
  /// The contact mail link for these settings, application version and device identifier.
  static std::string ContactMailLink(const GameSettings& settings, const std::string& version,
                                     const std::string& deviceId);
  /// The language after the current one in the supported table; the last goes back to English,
  /// one not in the table changes nothing. The choice is not stored.
  static void SwitchToNextLanguage(LocaleService& locale);

  /// A finger went down since the window became active, so a swipe may close it.
  bool CanSwipe() const { return _canSwipe; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<SettingsWindow>& f);

 protected:
  void OnWindowShow(void* showParams) override;

 private:
  void OnFingerDown(const Finger& finger);
  void OnGesture(const Gesture& gesture);
  /// Writes one of the player's switches and saves the record; false without a player record.
  static bool SaveSetting(bool UserRecord::*field, bool state);
  /// Stores a comfort option and puts it into effect at once (the line of the level on screen too).
  static void SaveOption(bool UserRecord::*field, bool state);

  bool _canSwipe = false;
  ScopedConnection _touchEvents;
  ScopedConnection _switcherEvents;
};

}  // namespace df
