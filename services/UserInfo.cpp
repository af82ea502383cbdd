/*
 * Runs the opening screens and decides when the game scene may replace them. Start begins loading
 * that scene but holds it back; after the notice, a returning player goes straight to the progress
 * bar, while a new one must accept the terms and then press the permissions button. Both paths end
 * in ToGame, which sets StartLoad; Update then fills the bar and releases the scene held in
 * `async`. Button presses arrive by name through OnMessage.
 */
#include "services/UserInfo.h"

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleService.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "services/TarnSDKManager.h"

namespace df {

bool UserInfo::StartLoad = false;
bool UserInfo::holdScreens = true;

DF_REGISTER_COMPONENT(UserInfo);

// StartLoad is static and outlives the component; left true, it would let the next run's bar fill
// during the notice.
DF_WORLD_PART(UserInfo, WorldStage::Game) { UserInfo::StartLoad = false; }

namespace {
// The privacy and agreement pages are the settings window's: one place to change them.
constexpr const char* LINKS_ASSET = "Settings/GameSettings";

// Gives an empty string for a missing asset, a missing key or a non-text value, which Open()
// reports as no address set.
std::string LinkFromSettings(const char* key) {
  auto j = Assets::LoadJson(LINKS_ASSET);
  if (!j || !j->is_object()) return {};
  auto it = j->find(key);
  return it != j->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The bar's text key: "加载：{0}%" in the shipped language.
constexpr const char* PROGRESS_KEY = "loading_progress";
}  // namespace

void UserInfo::Describe(Fields<UserInfo>& f) {
  f("UserPanel", &UserInfo::UserPanel)("jiankangImage", &UserInfo::jiankangImage)("Permissions", &UserInfo::Permissions)(
      "privacyPanel", &UserInfo::privacyPanel)("slider", &UserInfo::slider)("sliderObj", &UserInfo::sliderObj)(
      "sliderText", &UserInfo::sliderText)("infoUrl", &UserInfo::infoUrl);
}

void UserInfo::SetShown(const Ref<GameObject>& o, bool shown) {
  if (o) o->SetActive(shown);
}

void UserInfo::Start() {
  Time::targetFrameRate = FRAME_RATE;
  StartRoutine(StartSequence(Ref<UserInfo>(this)), "start");
}

// Static with a weak Ref, not `this`: the component may be destroyed during the wait, so `self` is
// tested before it is used again.
Routine UserInfo::StartSequence(Ref<UserInfo> self) {
  self->async = SceneManager::LoadSceneAsync(GAME_SCENE);
  // Set before the first wait, so the scene cannot take over during the notice; Update also reads
  // true here as work already done.
  self->async->allowSceneActivation = false;
  co_await Seconds(holdScreens ? NOTICE_SECONDS : 0.0);
  if (!self) co_return;
  SetShown(self->jiankangImage, false);
  if (Prefs::GetInt(FIRST_PLAY, 0) != 0) {
    Log::Info("UserInfo: returning player, loading the game");
    SetShown(self->UserPanel, false);
    StartLoad = true;
    self->StartRoutine(ToGame(self), "toGame");
    if (TarnSDKManager* bridge = TarnSDKManager::Instance()) bridge->Login();
    else Log::Error("UserInfo: no publisher bridge in the first scene; the player is not logged in");
  } else {
    Log::Info("UserInfo: first play, asking for the privacy terms");
    SetShown(self->UserPanel, true);
    SetShown(self->privacyPanel, true);
    StartLoad = false;
  }
}

Routine UserInfo::AcceptRoutine(Ref<UserInfo> self) {
  co_await Seconds(PERMISSION_DELAY);
  if (!self) co_return;
  SetShown(self->Permissions, true);
  // Stored after the delay, so quitting sooner brings the terms back next time; from here on the
  // next start takes the returning path.
  Prefs::SetInt(FIRST_PLAY, 1);
}

Routine UserInfo::ToGame(Ref<UserInfo> self) {
  SetShown(self->UserPanel, true);
  SetShown(self->Permissions, false);
  SetShown(self->sliderObj, true);
  StartLoad = true;
  // Nothing follows this wait; the co_await makes the function a coroutine, as its Routine result
  // requires.
  co_await NextFrame();
}

void UserInfo::Update() {
  if (!StartLoad || !async || async->allowSceneActivation) return;
  if (curentNum >= FULL_PERCENT) {
    // A scene allowed to activate replaces this one at the end of the same frame, before it is
    // drawn: held for one frame, so the full bar is seen.
    Log::Info("UserInfo: progress full, the game scene may activate");
    async->allowSceneActivation = true;
    return;
  }
  // Counts frames, not loaded data, so the bar's duration follows the frame rate; with holdScreens
  // off it fills in one step.
  curentNum = holdScreens ? curentNum + STEP_PERCENT : FULL_PERCENT;
  if (sliderText)
    sliderText->text = Format(LocaleService::Instance().GetString(PROGRESS_KEY), static_cast<int>(std::lround(curentNum)));
  if (slider) slider->SetValue(curentNum / 100.f);
  // A step may overshoot: 99 + 2 would show 101%, so the full bar is written as exactly 100% and
  // 1.
  if (curentNum >= FULL_PERCENT) {
    if (sliderText) sliderText->text = "100%";
    if (slider) slider->SetValue(1.f);
  }
}

void UserInfo::UserAccect() {
  Log::Info("UserInfo: privacy terms accepted");
  SetShown(privacyPanel, false);
  StartRoutine(AcceptRoutine(Ref<UserInfo>(this)), "accept");
}

void UserInfo::Quit() {
  Log::Info("UserInfo: privacy terms declined, quitting");
  Platform::App().Quit();
}

void UserInfo::PermissionsButton() {
  if (TarnSDKManager* bridge = TarnSDKManager::Instance()) bridge->Permissions();
  else Log::Error("UserInfo: no publisher bridge in the first scene; no permissions asked");
  // Goes on without waiting for the player's answer, and also when there is no bridge.
  StartRoutine(ToGame(Ref<UserInfo>(this)), "toGame");
}

void UserInfo::Open(const std::string& url, const char* what) {
  if (url.empty()) {
    Log::Error(std::string("UserInfo: no ") + what + " address is set");
    return;
  }
  if (!Platform::Url().OpenURL(url)) Log::Error(std::string("UserInfo: could not open the ") + what);
}

void UserInfo::OpenUrl() { Open(infoUrl, "information page"); }
void UserInfo::OpenPrivacy() { Open(LinkFromSettings("privacyUrl"), "privacy policy"); }
void UserInfo::OpenAgreement() { Open(LinkFromSettings("agreementUrl"), "user agreement"); }

void UserInfo::LoadScene(const std::string& name) {
  const int index = SceneManager::BuildIndexOf(name);
  if (index < 0) {
    Log::Error("UserInfo: no scene called '" + name + "'");
    return;
  }
  async = SceneManager::LoadSceneAsync(index);
}

// Matches exact, case-sensitive names and ignores the argument; false tells the caller that no
// handler took the message.
bool UserInfo::OnMessage(const std::string& method, const std::string& /*argument*/) {
  using Handler = void (UserInfo::*)();
  static const std::pair<const char*, Handler> handlers[] = {
      {"UserAccect", &UserInfo::UserAccect},       {"Quit", &UserInfo::Quit},
      {"PermissionsButton", &UserInfo::PermissionsButton}, {"OpenUrl", &UserInfo::OpenUrl},
      {"OpenPrivacy", &UserInfo::OpenPrivacy},     {"OpenAgreement", &UserInfo::OpenAgreement},
  };
  for (const auto& [name, handler] : handlers)
    if (method == name) {
      (this->*handler)();
      return true;
    }
  return false;
}

}  // namespace df
