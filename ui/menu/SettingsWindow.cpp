/*
 * Shows the player's settings and writes each change back at once. OnWindowShow connects the
 * switches and sets them from the player's record; a flipped switch then goes through SaveSetting,
 * and the comfort options also through SaveOption, which updates the level on screen. The touch
 * events live from OnEnable to OnDisable and let a swipe to the right act as the back button. The
 * link buttons share Open, and scene calls arrive by name through OnMessage.
 */
#include "ui/menu/SettingsWindow.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "gameplay/AdsManager.h"
#include "gameplay/GameController.h"
#include "gameplay/GameLoader.h"
#include "gameplay/GameSettings.h"
#include "gameplay/PencilDrawSound.h"
#include "gameplay/PlayerOptions.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "gameplay/BaseLevel.h"
#include "localisation/LocaleService.h"
#include "localisation/LocaleSettings.h"
#include "localisation/LocalizedItem.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserRecord.h"
#include "persistence/UserTable.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/Switcher.h"

namespace df {

DF_REGISTER_COMPONENT(SettingsWindow);

namespace {
void Tap() { ScreenFeedback::PlaySound(ScreenSound::TapButton); }

const GameSettings& Settings() { return GameController::Settings(); }

// Only moves the ends of the view, so the result is valid just as long as the text behind it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// `what` names the target in the log, which never gets the address itself; the contact link, for
// one, contains the device identifier.
void Open(const std::string& url, const char* what) {
  if (url.empty()) {
    Log::Error(std::string("SettingsWindow: no ") + what + " address is set");
    return;
  }
  if (!Platform::Url().OpenURL(url)) Log::Error(std::string("SettingsWindow: could not open the ") + what);
}
}  // namespace

void SettingsWindow::Describe(Fields<SettingsWindow>& f) {
  BaseWindow::Describe(f);
  f("musicSwitcher", &SettingsWindow::musicSwitcher)("soundSwitcher", &SettingsWindow::soundSwitcher)(
      "vibrationSwitcher", &SettingsWindow::vibrationSwitcher)("buttonBack", &SettingsWindow::buttonBack)(
      "buttonSwitchLanguage", &SettingsWindow::buttonSwitchLanguage)("infoUrl", &SettingsWindow::infoUrl)(
      "versionText", &SettingsWindow::versionText)("optionsPanel", &SettingsWindow::optionsPanel)(
      "thickLineSwitcher", &SettingsWindow::thickLineSwitcher)("lineColorSwitcher", &SettingsWindow::lineColorSwitcher)(
      "reducedMotionSwitcher", &SettingsWindow::reducedMotionSwitcher)(
      "touchMarginSwitcher", &SettingsWindow::touchMarginSwitcher);
}

// ---- Escaping and the mail link ----

std::string SettingsWindow::MyEscapeURL(const std::string& url) {
  // Works on bytes, so each byte of a UTF-8 character is escaped by itself: "é" is C3 A9 and
  // becomes "%c3%a9".
  static constexpr char HEX[] = "0123456789abcdef";
  static constexpr std::string_view KEPT = "-._~()*";
  std::string out;
  // The worst case is three characters for each byte, so the text never has to grow again.
  out.reserve(url.size() * 3);
  for (unsigned char c : url) {
    // isalnum depends on the C locale and may accept bytes from 0x80 up; the second test keeps
    // those for the escaping branch.
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (KEPT.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += '%';
      // High half first, then the low one: '&' is 0x26 and becomes "%26", so it cannot end the
      // subject or body early.
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    }
  }
  return out;
}

std::string SettingsWindow::ContactMailLink(const GameSettings& settings, const std::string& version,
                                            const std::string& deviceId) {
  const std::string subject = settings.emailSubject + " [v." + version + "] device " + deviceId;
  // Subject and body are escaped apart from the link's own '?', '&' and '=', which have to stay
  // readable as separators. The address is only trimmed.
  return "mailto:" + std::string(Trim(settings.emailAddress)) + "?subject=" + MyEscapeURL(subject) +
         "&body=" + MyEscapeURL(settings.emailBody);
}

// ---- Language ----

void SettingsWindow::SwitchToNextLanguage(LocaleService& locale) {
  const auto& names = locale.SupportedLanguages();
  const std::string current = locale.CurrentLanguage();
  for (size_t j = 0; j < names.size(); ++j) {
    // A current language that is not in the list matches nothing, and the language stays as it is.
    if (names[j].first != current) continue;
    // After the last entry the cycle goes on with DefaultLanguage, not with whatever stands first
    // in the list.
    locale.SetLanguage(j + 1 >= names.size() ? LocaleService::DefaultLanguage : names[j + 1].first);
    return;
  }
}

void SettingsWindow::OnButtonSwitchLanguageClicked() {
  LocaleService& locale = LocaleService::Instance();
  const std::string before = locale.CurrentLanguage();
  SwitchToNextLanguage(locale);
  // Nothing is stored when the switch changed nothing, as with a current language outside the
  // list.
  if (locale.CurrentLanguage() == before) return;
  // The player's choice: the next start takes it unless the build forces a language.
  UserRecord* player = UserDBManager::user ? UserDBManager::user->Current() : nullptr;
  if (!player) {
    Log::Error("SettingsWindow: no player record; the language choice is not stored");
    return;
  }
  // Read back from the service, so the record holds the language that is really in use.
  player->language = locale.CurrentLanguage();
  player->Save();
}

// ---- Showing, touch and the swipe ----

void SettingsWindow::Awake() {
  // The pencil's scratch follows the sound switch; the gameplay layer cannot see this window.
  PencilDrawSound::findSoundSwitch = []() -> Event<bool>* {
    // Looked up on each call instead of captured, so the static hook keeps no pointer to this
    // window. Null means that there is no window or no sound switch.
    auto* w = WindowManager::GetWindowInstance<SettingsWindow>();
    return w && w->soundSwitcher ? &w->soundSwitcher->onChangeState : nullptr;
  };
}

void SettingsWindow::OnEnable() {
  // A swipe counts only after a finger goes down while the window is enabled, so the end of the
  // gesture that opened it cannot close it.
  _canSwipe = false;
  _touchEvents = Input::onFingerDown.Add(this, &SettingsWindow::OnFingerDown);
  _touchEvents += Input::onGesture.Add(this, &SettingsWindow::OnGesture);
  SetShown(buttonSwitchLanguage.Get(), LocaleSettings::Instance().showLanguageButton);
}

void SettingsWindow::OnDisable() {
  _canSwipe = false;
  _touchEvents.Disconnect();
  // The switches are connected in OnWindowShow, not in OnEnable, so after a disable they are heard
  // again only once the window is shown through that call.
  _switcherEvents.Disconnect();
}

void SettingsWindow::OnFingerDown(const Finger&) { _canSwipe = true; }

void SettingsWindow::OnGesture(const Gesture& gesture) {
  if (!_canSwipe) return;
  const Vec2 d = gesture.screenDelta;
  const float threshold = static_cast<float>(Settings().deltaSwipeForWindows);
  // Only a mostly horizontal move to the right counts. With a threshold of 50, (60, 20) goes back,
  // while (60, -70) is too steep and (-60, 0) points left.
  if (d.x > threshold && std::abs(d.x) > std::abs(d.y)) OnButtonBackClicked();
}

void SettingsWindow::OnWindowShow(void* showParams) {
  BaseWindow::OnWindowShow(showParams);
  SetShown(buttonBack.Get(), true);
  // The window can be shown again without a disable in between; old connections would then save
  // each change twice.
  _switcherEvents.Disconnect();
  if (musicSwitcher) _switcherEvents += musicSwitcher->onChangeState.Add(this, &SettingsWindow::OnChangeMusicSwitcherState);
  if (soundSwitcher) _switcherEvents += soundSwitcher->onChangeState.Add(this, &SettingsWindow::OnChangeSoundSwitcherState);
  if (vibrationSwitcher)
    _switcherEvents += vibrationSwitcher->onChangeState.Add(this, &SettingsWindow::OnChangeVibrationSwitcherState);
  // The comfort options: each switch writes its own field of the record.
  const std::pair<Switcher*, bool UserRecord::*> options[] = {
      {thickLineSwitcher.Get(), &UserRecord::isThickLine},
      {lineColorSwitcher.Get(), &UserRecord::isColorBlindLine},
      {reducedMotionSwitcher.Get(), &UserRecord::isReducedMotion},
      {touchMarginSwitcher.Get(), &UserRecord::isLargeTouchMargin},
  };
  // Not a structured binding: clang 14 (the fuzz build) cannot capture one.
  for (const auto& option : options)
    if (Switcher* switcher = option.first; switcher) {
      bool UserRecord::*field = option.second;
      // The field is captured by value, since the handler runs long after this loop and its table
      // are gone.
      _switcherEvents += switcher->onChangeState.Add([field](bool state) { SaveOption(field, state); });
    }
  // The options panel starts closed on each showing, even if it was left open the last time.
  if (optionsPanel) optionsPanel->SetActive(false);
  const UserRecord* player = UserDBManager::user ? UserDBManager::user->Current() : nullptr;
  if (!player) Log::Error("SettingsWindow: no player record; the switches show off");
  const std::pair<Switcher*, bool> rows[] = {
      {musicSwitcher.Get(), player && player->isMusic},
      {soundSwitcher.Get(), player && player->isSound},
      {vibrationSwitcher.Get(), player && player->isVibration},
      {thickLineSwitcher.Get(), player && player->isThickLine},
      {lineColorSwitcher.Get(), player && player->isColorBlindLine},
      {reducedMotionSwitcher.Get(), player && player->isReducedMotion},
      {touchMarginSwitcher.Get(), player && player->isLargeTouchMargin},
  };
  // Switches missing from the scene are skipped. The instant flag is set before the state, and
  // Step(0) brings the switch up to date with no time passing, so the window opens with its
  // switches already in place.
  for (auto [switcher, on] : rows) {
    if (!switcher) continue;
    switcher->instantStateChange = true;
    switcher->state = on;
    switcher->UpdateButton();
    switcher->Step(0);
  }
  if (versionText) {
    // The values fill the placeholders of the localized text, so they have to be set before it is
    // applied.
    versionText->values = {Platform::App().Version()};
    versionText->ApplyLocalizedString();
  }
}

// ---- Buttons and switches ----

void SettingsWindow::OnButtonBackClicked() {
  Tap();
  // The window manager decides what going back leads to; the swipe in OnGesture takes this same
  // path. The advert is asked for only after that.
  WindowManager::OnBackButtonClicked();
  if (AdsManager::Instance) AdsManager::Instance->ShowVideo(false, "hide_setting_window", nullptr, false);
}

// `field` is a pointer to a member, so one function stores any bool of the record. False means
// that nothing was stored, and SaveOption then stops.
bool SettingsWindow::SaveSetting(bool UserRecord::*field, bool state) {
  UserRecord* player = UserDBManager::user ? UserDBManager::user->Current() : nullptr;
  if (!player) {
    Log::Error("SettingsWindow: no player record; the setting is not stored");
    return false;
  }
  player->*field = state;
  player->Save();
  return true;
}

void SettingsWindow::OnChangeMusicSwitcherState(bool state) {
  SaveSetting(&UserRecord::isMusic, state);
  // Music that is already playing has to be told directly; the stored flag is kept even when no
  // loader or music exists.
  if (auto* loader = GameLoader::instance; loader && loader->music) loader->music->SetEnabled(state);
}

void SettingsWindow::OnChangeSoundSwitcherState(bool state) { SaveSetting(&UserRecord::isSound, state); }

void SettingsWindow::SaveOption(bool UserRecord::*field, bool state) {
  if (!SaveSetting(field, state)) return;
  // SaveSetting returned true, so both the user and the current record exist here. Apply comes
  // before the line is read below, because those getters are given only the settings, not the
  // record.
  PlayerOptions::Apply(*UserDBManager::user->Current());
  // The level on screen takes the new line at once, not only the next one.
  if (auto* c = GameController::instance; c && c->currentLevel)
    if (auto* drawer = c->currentLevel->gameObject()->GetComponent<GestureLineDrawer>()) {
      // Colour and thickness are both set again whichever option changed, so one handler serves
      // all four switches; for the other two this changes nothing.
      drawer->lineColor = PlayerOptions::LineColor(Settings());
      drawer->lineThickness = PlayerOptions::LineThickness(Settings());
    }
}

void SettingsWindow::OnButtonOptionsClicked() {
  Tap();
  if (optionsPanel) optionsPanel->SetActive(true);
}

void SettingsWindow::OnButtonOptionsCloseClicked() {
  Tap();
  if (optionsPanel) optionsPanel->SetActive(false);
}

void SettingsWindow::OnChangeVibrationSwitcherState(bool state) {
  // Saved before the pulse below, which has to go by the new choice, not the old one.
  SaveSetting(&UserRecord::isVibration, state);
  // Gives itself only while vibration is on: turning it on is felt once, turning it off not.
  ScreenFeedback::Vibrate();
}

void SettingsWindow::OnButtonContactClicked() {
  Tap();
  const auto& app = Platform::App();
  // Version and device identifier go into the subject, so a player's message tells which build and
  // device it came from.
  Open(ContactMailLink(Settings(), app.Version(), app.DeviceUniqueIdentifier()), "contact mail");
}

void SettingsWindow::OnButtonPrivacyClicked() {
  Tap();
  Open(Settings().privacyUrl, "privacy policy");
}

void SettingsWindow::OnButtonAgreementClicked() {
  Tap();
  Open(Settings().agreementUrl, "user agreement");
}

void SettingsWindow::OpenUrl() { Open(infoUrl, "information page"); }

bool SettingsWindow::OnMessage(const std::string& method, const std::string& argument) {
  using Handler = void (SettingsWindow::*)();
  // Static, so the table is built once; a handler added to the scene needs an entry here, or its
  // name falls through to BaseWindow.
  static const std::pair<const char*, Handler> handlers[] = {
      {"OnButtonBackClicked", &SettingsWindow::OnButtonBackClicked},
      {"OnButtonContactClicked", &SettingsWindow::OnButtonContactClicked},
      {"OnButtonPrivacyClicked", &SettingsWindow::OnButtonPrivacyClicked},
      {"OnButtonAgreementClicked", &SettingsWindow::OnButtonAgreementClicked},
      {"OpenUrl", &SettingsWindow::OpenUrl},
      {"OnButtonSwitchLanguageClicked", &SettingsWindow::OnButtonSwitchLanguageClicked},
      {"OnButtonOptionsClicked", &SettingsWindow::OnButtonOptionsClicked},
      {"OnButtonOptionsCloseClicked", &SettingsWindow::OnButtonOptionsCloseClicked},
  };
  return CallHandler(this, handlers, method) || BaseWindow::OnMessage(method, argument);
}

}  // namespace df
