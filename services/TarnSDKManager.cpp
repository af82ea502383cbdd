#include "services/TarnSDKManager.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "platform/Platform.h"
#include "platform/SceneMessages.h"
#include "services/Constants.h"
#include "services/GameTools.h"

namespace df {

TarnSDKManager::Callback TarnSDKManager::RewardAction;
TarnSDKManager::Callback TarnSDKManager::musicResumeAction;
bool TarnSDKManager::isFullShowTime = false;

DF_REGISTER_COMPONENT(TarnSDKManager);

// The bridge's object is gone by then; its callbacks and flags must not outlive the run.
DF_WORLD_PART(TarnSDKManager, WorldStage::Game) {
  TarnSDKManager::RewardAction = nullptr;
  TarnSDKManager::musicResumeAction = nullptr;
  TarnSDKManager::isFullShowTime = false;
}

namespace {
// A clock that lands on its limit within rounding has reached it.
constexpr double CLOCK_EPSILON = 1e-6;

// One clock step: count up by the frame time; at the limit, hold there and clear the flag.
// A counting clock needs no frame before its limit: the loop is asked to wake then, and the
// frame after an idle wait lasts as long as the wait did.
void Tick(double& clock, double limit, bool& flag) {
  if (clock < limit) clock += Time::deltaTime.Peek();
  if (clock + CLOCK_EPSILON >= limit) {
    clock = limit;
    flag = false;
  } else {
    Wake::At(Time::time.Peek() + (limit - clock));
  }
}

bool ReadString(const nlohmann::json& j, const char* key, std::string& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) {
    *error = std::string("member '") + key + "' is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}
}  // namespace

std::optional<TarnSDKManager::Message> TarnSDKManager::Message::Parse(const std::string& json, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (json.size() > MAX_MESSAGE_BYTES) {
    *error = "message of " + std::to_string(json.size()) + " bytes is longer than " + std::to_string(MAX_MESSAGE_BYTES);
    return std::nullopt;
  }
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded()) {
    *error = "message is not JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    *error = "message is not a JSON object";
    return std::nullopt;
  }
  Message m;
  if (!ReadString(j, "function", m.function, error) || !ReadString(j, "message", m.message, error) ||
      !ReadString(j, "position", m.position, error))
    return std::nullopt;
  if (auto it = j.find("callbackObj"); it != j.end() && !it->is_null()) {
    bool fits = it->is_number_integer() &&
                (it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                                          : it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                it->get<int64_t>() <= std::numeric_limits<int>::max());
    if (!fits) {
      *error = "member 'callbackObj' is not a whole number";
      return std::nullopt;
    }
    m.callbackObj = it->get<int>();
  }
  return m;
}

void TarnSDKManager::Describe(Fields<TarnSDKManager>& f) {
  f("FullCdTime", &TarnSDKManager::FullCdTime)("IsShowLoadTips", &TarnSDKManager::IsShowLoadTips);
}

void TarnSDKManager::Awake() {
  if (GetInstance() && GetInstance() != this) {
    // The scene that made the first bridge was loaded again: the first one stays.
    Log::Info("TarnSDKManager: a bridge already runs; the new one on '" + gameObject()->name + "' is removed");
    GameObject::Destroy(gameObject());
    return;
  }
  SingletonComponent::Awake();
  gameObject()->DontDestroyOnLoad();
  const Constants& k = Constants::Instance();
  if (!k.JAVA_CLASS.empty() && Platform::Java().HasClass(k.JAVA_CLASS)) {
    androidClass = k.JAVA_CLASS;
  } else {
    Log::Info("TarnSDKManager: no advertising library (" + (k.JAVA_CLASS.empty() ? std::string("no class configured") : k.JAVA_CLASS) +
              "); videos are not available");
  }
  if (gameObject()->name != k.JAVA_FUNCTION_GAME_OBJECT)
    Log::Error("TarnSDKManager: the library sends its messages to '" + k.JAVA_FUNCTION_GAME_OBJECT +
               "', but the bridge's object is called '" + gameObject()->name + "'");
}

void TarnSDKManager::OnDestroy() {
  if (GetInstance() != this) return;
  RewardAction = nullptr;
  musicResumeAction = nullptr;
  isFullShowTime = false;
}

void TarnSDKManager::Update() {
  // The back key (Escape on the desktop) leaves the game through the library, on every screen.
  if (Input::BackPressed()) GameQuit();
  ShowInterstitialCdFunction();
  ShowShowReward();
  timeCd();
}

void TarnSDKManager::ShowInterstitialCdFunction() { Tick(current, INTERSTITIAL_CD, ShowInterstitialCd); }

void TarnSDKManager::ShowShowReward() { Tick(RewardAdcurrent, REWARD_CD, showRewardAdCd); }

void TarnSDKManager::timeCd() {
  // The flag here says the opposite: set when the cooldown is over.
  bool running = !IsCd;
  Tick(currentTime, FullCdTime, running);
  IsCd = !running;
}

void TarnSDKManager::CallJava(const char* method, const JavaArgs& args) {
  if (!androidClass) return;
  Platform::Java().CallStatic(*androidClass, method, args);
}

void TarnSDKManager::ShowReward(const std::string& position, Callback AdRewardEvent, Callback /*musicResumeEvent*/) {
  // Also when the request is then dropped: a second tap within the debounce replaces the callback.
  RewardAction = std::move(AdRewardEvent);
  if (showRewardAdCd) return;
  RewardAdcurrent = 0;
  showRewardAdCd = true;
  if (androidClass) {
    CallJava(Constants::JAVA_FUNCTION_SHOW_REWARD, {position});
  } else {
    // No library was asked, so no message may pay for this request.
    RewardAction = nullptr;
    GameTools::AndroidToast("暂无广告！");
  }
  Log::Info("激励视频");
}

void TarnSDKManager::ShowFullReward(const std::string& /*position*/, Callback musicResumeEvent,
                                    Callback /*musicPauseEvent*/) {
  musicResumeAction = std::move(musicResumeEvent);
  if (IsCd) {
    if (!AdTips && IsShowLoadTips) {
      GameObject* tips = GameObject::Find("LoadTips");
      GameObject* bg = tips ? tips->FindChild("BG") : nullptr;
      if (bg) AdTips = bg;
      else Log::Error("TarnSDKManager: no active scene object 'LoadTips' with a child 'BG'; the video goes without its notice");
    }
    StartRoutine(ShowFullAd(Ref<TarnSDKManager>(this)), "showFullAd");
  }
  Log::Info(std::string("全屏视频！") + (IsShowLoadTips ? "True" : "False"));
}

void TarnSDKManager::SetTipsShown(Ref<GameObject> tips, bool shown) {
  if (tips) tips->SetActive(shown);
}

Routine TarnSDKManager::ShowFullAd(Ref<TarnSDKManager> self) {
  if (self->IsShowLoadTips) {
    // Cleared however the step ends, also when the routine is stopped while it waits.
    struct ClearFlag {
      ~ClearFlag() { isFullShowTime = false; }
    } clearFlag;
    isFullShowTime = true;
    SetTipsShown(self->AdTips, true);
    co_await Seconds(LOAD_TIPS_SHOW);
    if (!self) co_return;
    SetTipsShown(self->AdTips, false);
    co_await Seconds(LOAD_TIPS_AFTER);
    if (!self) co_return;
    SetTipsShown(self->AdTips, false);
  }
  if (self->androidClass) {
    self->CallJava(Constants::JAVA_FUNCTION_SHOW_FULLREWARD, {"2"});
    self->currentTime = 0;
    self->IsCd = false;
  }
  // Requests made while the notice showed end here too: one video per cooldown.
  self->StopRoutine("showFullAd");
}

void TarnSDKManager::ShowInterstitial(const std::string& position) {
  if (ShowInterstitialCd || !androidClass) return;
  current = 0;
  ShowInterstitialCd = true;
  Log::Info("插屏");
  CallJava(Constants::JAVA_FUNCTION_SHOW_INTERSTITIAL, {position});
}

void TarnSDKManager::ShowBanner(const std::string& position) { CallJava(Constants::JAVA_FUNCTION_SHOW_BANNER, {position}); }

void TarnSDKManager::GameQuit() { CallJava(Constants::JAVA_FUNCTION_EXIT_GAME); }
void TarnSDKManager::Permissions() { CallJava("Permissions"); }
void TarnSDKManager::Login() { CallJava("Login"); }
void TarnSDKManager::oppoMaster() { CallJava("OppoMaster"); }

void TarnSDKManager::AndroidCallGame(const std::string& msg) {
  std::string error;
  std::optional<Message> m = Message::Parse(msg, &error);
  if (!m) {
    Log::Error("TarnSDKManager: message refused, nothing granted: " + error);
    return;
  }
  message = *m;
  if (m->function.empty() || m->function == Constants::JAVA_CALLBAK_FUNCTION_ON_AD_FAILED) return;
  if (m->function == Constants::JAVA_CALLBAK_FUNCTION_ON_AD_REWARD) {
    if (!RewardAction) {
      Log::Info("TarnSDKManager: onReward with no request waiting; nothing granted");
      return;
    }
    // One reward per request: cleared before it runs, so the callback may ask for the next video.
    Callback reward = std::move(RewardAction);
    RewardAction = nullptr;
    reward();
  }
}

void TarnSDKManager::NativeCallGame(const std::string& msg) {
  AndroidCallGame(msg);
  if (musicResumeAction) {
    Callback resume = musicResumeAction;
    resume();
  }
}

bool TarnSDKManager::OnMessage(const std::string& method, const std::string& argument) {
  static const MessageMethods<TarnSDKManager> METHODS{{"AndroidCallGame", &TarnSDKManager::AndroidCallGame},
                                                      {"NativeCallGame", &TarnSDKManager::NativeCallGame}};
  return METHODS.Call(*this, method, argument);
}

}  // namespace df
